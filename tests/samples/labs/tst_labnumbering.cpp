// Lab numbers on both engines: the prefix with "J", padding, the counters
// through a day change and across prefixes, manual numbering and the date
// dialog, completion of typed numbers, set reservations, renumbering a saved
// lab, and two programs numbering labs at the same moment (labnew_probe).
#include "tests/support/NewLabFixture.h"

#include <QProcess>
#include <QSet>

using Button = ui::Seam::Button;

// Each test gets a fresh NewLabWorld from init(), so counters, Labs rows and scripted dialog
// answers never carry from one test into the next. Tests that change a setting must call
// readSettings() again before numbering, because the numbering object reads its settings only when
// asked.
class TestLabNumbering : public QObject {
    Q_OBJECT

    std::unique_ptr<labfixture::NewLabWorld> w;
    // Every test reaches the numbering object through this shortcut, so it always reads from the
    // world that the current init() built.
    TLabNumbering &n() { return w->numbering(); }

    // The next free number, made into a lab at once (as New does).
    QString numberAndInsert(const QString &customer = QStringLiteral("C1"))
    {
        // An empty optional means no number was made, for example when the prefix is not countable
        // or a key row is missing. The user has already been told why.
        const auto number = n().NextFreeNumber();
        // Returning an empty string lets a QCOMPARE against the expected number fail readably
        // instead of dereferencing an empty optional.
        if (!number) return {};
        // The lab row is inserted right after numbering, so the next call sees this number as in
        // use. numbersThroughADayChange depends on this: the second call is offered 001 again,
        // skips it and takes 002.
        w->insert("Labs", {{"LabNo", *number}, {"Customer_code", customer}});
        return *number;
    }

private slots:
    void init();
    void cleanup();

    void labPrefix_data();
    void labPrefix();
    void leftPad_data();
    void leftPad();
    void countablePrefix_data();
    void countablePrefix();
    void settingsAreRead();
    void numbersThroughADayChange();
    void numbersAcrossPrefixesWithJ();
    void prefixThatCannotBeCountedMakesNoNumber();
    void missingLabDateRowMakesNoNumber();
    void manualNumbering();
    void manualNumberInUseShowsThatLab();
    void rejectedDateDialogStopsManualNumbering();
    void autoNumberAsksForTheWorkingDate();
    void verifyLabLookup_data();
    void verifyLabLookup();
    void dayOfYearNumbersKeepTheirHyphen_data();
    void dayOfYearNumbersKeepTheirHyphen();
    void reserveSet_data();
    void reserveSet();
    void renumberingMovesResultRows();
    void renumberingToANumberInUseIsRefused();
    void twoProgramsNumberLabsAtOnce();
};

// Customer C1 exists so that inserted labs have a valid customer code. readSettings() loads
// LabPrefixPattern and the lengths before any test numbers a lab.
void TestLabNumbering::init()
{
    w = std::make_unique<labfixture::NewLabWorld>();
    w->customer("C1", {{"Cust_Cat", "1"}});
    w->readSettings();
}

// Dropping the world here ends each test's database and scripted user, so every test starts from
// the fixture's defaults.
void TestLabNumbering::cleanup()
{
    w.reset();
}

// J expands to the day of the year with no padding. 5 February is day 31+5=36, so "yyJ" in 2026
// gives "26"+"36". The leap-year row reaches 366. The "yyJmm" row shows that pattern characters
// after J are dropped.
void TestLabNumbering::labPrefix_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("yyyymmdd") << "yyyymmdd" << QDate(2009, 11, 7) << "20091107";
    QTest::newRow("yyJ February") << "yyJ" << QDate(2026, 2, 5) << "2636";
    QTest::newRow("yyJ last day of a leap year") << "yyJ" << QDate(2028, 12, 31) << "28366";
    QTest::newRow("yyyyJ first day") << "yyyyJ" << QDate(2026, 1, 1) << "20261";
    QTest::newRow("after J ignored") << "yyJmm" << QDate(2026, 2, 5) << "2636";
    QTest::newRow("J alone") << "J" << QDate(2026, 12, 1) << "335";
}

// LabPrefix is static and works from the pattern and date alone, with no database or settings.
void TestLabNumbering::labPrefix()
{
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(QString, prefix);
    QCOMPARE(TLabNumbering::LabPrefix(pattern, date), prefix);
}

// Padding only ever adds on the left. Text already at or past the length is returned unchanged,
// and empty text becomes all padding.
void TestLabNumbering::leftPad_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("padded");
    QTest::newRow("short") << 3 << "12" << "012";
    QTest::newRow("longer stays") << 3 << "1234" << "1234";
    QTest::newRow("exact") << 3 << "123" << "123";
    QTest::newRow("empty") << 3 << "" << "000";
}

// The second argument is the padding text. Lab numbers are padded with "0".
void TestLabNumbering::leftPad()
{
    QFETCH(int, length);
    QFETCH(QString, text);
    QFETCH(QString, padded);
    QCOMPARE(TLabNumbering::LeftPad(length, QStringLiteral("0"), text), padded);
}

// A countable prefix is all digits, non-empty, has no leading zero and fits a signed 32-bit int
// (2147483647 passes, 2147483648 fails). The LabDate key holds the prefix as a number, and "0945"
// would not read back as the same text.
void TestLabNumbering::countablePrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("countable");
    QTest::newRow("date") << "20091107" << true;
    QTest::newRow("largest") << "2147483647" << true;
    QTest::newRow("too large") << "2147483648" << false;
    QTest::newRow("leading zero") << "0945" << false;
    QTest::newRow("separator") << "11/07" << false;
    QTest::newRow("empty") << "" << false;
}

// CountablePrefix is static, so these rows need no database.
void TestLabNumbering::countablePrefix()
{
    QFETCH(QString, prefix);
    QFETCH(bool, countable);
    QCOMPARE(TLabNumbering::CountablePrefix(prefix), countable);
}

// The fixture defaults give an 8-digit prefix, a hyphen and a 3-digit sequence, so
// LabPatternLength is 8+1+3=12.
void TestLabNumbering::settingsAreRead()
{
    QCOMPARE(LabPrefixPattern, QStringLiteral("yyyymmdd"));
    QCOMPARE(n().LabNumberLength, 3);
    QCOMPARE(n().LabPatternLength, 12);
    // A LabNumberLength that is not a number makes ReadSettings throw DbError rather than fall
    // back to a default.
    w->setting("LabNumberLength", "three");
    QVERIFY_THROWS_EXCEPTION(data::DbError, n().ReadSettings());
}

void TestLabNumbering::numbersThroughADayChange()
{
    // LabDate is set one day before the fixture's working date and LabNo to 7. The first call must
    // therefore see a day change, move LabDate to 20091107 and start the shared LabNo counter
    // again at 1.
    w->db().exec("UPDATE Key SET KeyNextNumber = 20091106 WHERE KeyFieldName = 'LabDate'");
    w->db().exec("UPDATE Key SET KeyNextNumber = 7 WHERE KeyFieldName = 'LabNo'");

    QCOMPARE(numberAndInsert(), QStringLiteral("20091107-001"));
    QCOMPARE(w->key("LabDate").toInt(), 20091107);
    QCOMPARE(w->key("LabNo").toInt(), 1);
    QVERIFY(w->key("20091107").isNull());  // the prefix's own counter is made by the next call
    // The second is offered 001 again (the counter is made holding 1), finds it in use and takes 002.
    QCOMPARE(numberAndInsert(), QStringLiteral("20091107-002"));
    // The third call reads the prefix counter holding 3 and hands out 003.
    QCOMPARE(numberAndInsert(), QStringLiteral("20091107-003"));
    // The prefix's counter holds the next number to offer, one past the last one used (003).
    QCOMPARE(w->key("20091107").toInt(), 4);

    // WorkingDate is a global that sets the prefix. Changing it alone starts a new day's
    // numbering.
    WorkingDate = QDateTime(QDate(2009, 11, 8), QTime(7, 0));
    // A prefix that has never been used starts again at 001, and LabDate follows the working date.
    QCOMPARE(numberAndInsert(), QStringLiteral("20091108-001"));
    QCOMPARE(w->key("LabDate").toInt(), 20091108);

    // Back to the day before: its counter follows on.
    WorkingDate = QDateTime(QDate(2009, 11, 7), QTime(7, 0));
    // Returning to 7 November reads the "20091107" counter that was left at 4, so numbering
    // continues instead of restarting. Five labs in all: three, then one, then one.
    QCOMPARE(numberAndInsert(), QStringLiteral("20091107-004"));
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 5);
}

// A four-digit year plus an unpadded day of year gives prefixes of varying length, and the
// sequence is padded to 4 digits.
void TestLabNumbering::numbersAcrossPrefixesWithJ()
{
    w->setting("LabPrefixPattern", "yyyyJ");
    w->setting("LabNumberLength", "4");
    w->readSettings();
    WorkingDate = QDateTime(QDate(2026, 2, 5), QTime(10, 0));
    // 5 February is day 36, so the prefix is 2026 followed by 36.
    QCOMPARE(numberAndInsert(), QStringLiteral("202636-0001"));
    QCOMPARE(numberAndInsert(), QStringLiteral("202636-0002"));
    WorkingDate = QDateTime(QDate(2026, 2, 6), QTime(10, 0));
    // The next day, 37, is a new prefix, so its sequence starts again at 0001.
    QCOMPARE(numberAndInsert(), QStringLiteral("202637-0001"));
    QCOMPARE(w->key("LabDate").toInt(), 202637);
    WorkingDate = QDateTime(QDate(2026, 12, 31), QTime(10, 0));
    // 31 December 2026 is day 365 of a non-leap year, which gives a seven-character prefix. This
    // one is still counted.
    QCOMPARE(numberAndInsert(), QStringLiteral("2026365-0001"));
    // None of the four numbers showed the user any message.
    QCOMPARE(w->user->texts(), QStringList());
}

// "yyJ" in 2009 gives "09" followed by 36, that is "0936". Its leading zero makes it uncountable,
// so numbering stops with a message.
void TestLabNumbering::prefixThatCannotBeCountedMakesNoNumber()
{
    w->setting("LabPrefixPattern", "yyJ");
    w->readSettings();
    WorkingDate = QDateTime(QDate(2009, 2, 5), QTime(10, 0));  // 0936
    QCOMPARE(n().NextFreeNumber(), std::nullopt);
    QCOMPARE(w->user->lastText(),
             QStringLiteral("The lab number prefix \"0936\" (setting LabPrefixPattern \"yyJ\") is not a whole number "
                            "without a leading zero; no lab number was made."));
    // The LabDate key still reads 0, so the uncountable prefix was never stored.
    QCOMPARE(w->key("LabDate").toInt(), 0);
}

// Without its LabDate row, numbering stops with the key message. No per-prefix counter row is
// created either.
void TestLabNumbering::missingLabDateRowMakesNoNumber()
{
    w->db().exec("DELETE FROM Key WHERE KeyFieldName = 'LabDate'");
    QCOMPARE(n().NextFreeNumber(), std::nullopt);
    QCOMPARE(w->user->texts(), QStringList{"Could not find key :LabDate (APP0901)"});
    QCOMPARE(w->count("SELECT COUNT(*) FROM Key WHERE KeyFieldName = '20091107'"), 0);
}

// With AutoNumber off, NumberNewLab takes the date and sequence from the scripted date dialog.
// datepattern is "mm/dd/yy", so "03/02/2010" is 2 March, giving the prefix 20100302, and "45" is
// padded to 045. WorkingDate is set to midnight of that date.
void TestLabNumbering::manualNumbering()
{
    n().AutoNumber = false;
    // LabDate is kept so the test can show that manual numbering leaves the counters untouched.
    const QVariant labDate = w->key("LabDate");
    w->typeDate("03/02/2010", "45");
    QCOMPARE(n().NumberNewLab(), std::optional<QString>(QStringLiteral("20100302-045")));
    QCOMPARE(w->getDate->windowTitle(), QStringLiteral("Date Received"));
    QVERIFY(!w->getDate->Edit_LabNo->isHidden());
    QCOMPARE(WorkingDate, QDateTime(QDate(2010, 3, 2), QTime(0, 0)));
    QCOMPARE(datepattern, QStringLiteral("mm/dd/yy"));
    // No counter is read or written.
    QCOMPARE(w->key("LabDate"), labDate);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Key WHERE KeyFieldName = '20100302'"), 0);

    // The box keeps its text; a longer sequence keeps its digits.
    w->typeDate("03/02/2010", "1000");
    QCOMPARE(n().NumberNewLab(), std::optional<QString>(QStringLiteral("20100302-1000")));
}

// When the typed number already exists, NumberNewLab makes nothing and passes that number to
// LocateDisplay so the existing lab can be shown. "3/2/2010" without leading zeros reaches the
// same 20100302-045.
void TestLabNumbering::manualNumberInUseShowsThatLab()
{
    w->insert("Labs", {{"LabNo", "20100302-045"}, {"Customer_code", "C1"}});
    n().AutoNumber = false;
    QStringList shown;
    // The display hook is replaced by a recorder so the test can see which lab number it was asked
    // to show.
    n().LocateDisplay = [&shown](const QString &labNo) { shown << labNo; };
    w->typeDate("3/2/2010", "45");
    QCOMPARE(n().NumberNewLab(), std::nullopt);
    QCOMPARE(shown, QStringList{"20100302-045"});
}

void TestLabNumbering::rejectedDateDialogStopsManualNumbering()
{
    n().AutoNumber = false;
    const QDateTime before = WorkingDate;
    // onModal scripts the next modal dialog. The lambda fills the fields, and its return value
    // becomes the dialog's result.
    w->user->onModal([](QDialog &d) {
        static_cast<TForm_GetDate &>(d).Edit_date->setText("03/02/2010");
        static_cast<TForm_GetDate &>(d).Edit_LabNo->setText("45");
        return int(QDialog::Rejected);  // closed without OK
    });
    // A rejected dialog makes no number, even with both fields filled, and WorkingDate keeps its
    // earlier value.
    QCOMPARE(n().NumberNewLab(), std::nullopt);
    QCOMPARE(WorkingDate, before);
}

// Ticking auto-numbering on asks for the working date in the same dialog, titled differently and
// with the lab-number box hidden.
void TestLabNumbering::autoNumberAsksForTheWorkingDate()
{
    n().AutoNumber = false;
    w->typeDate("11/20/2009");
    n().CheckBoxAutoNumberClick(true);
    QVERIFY(n().AutoNumber);
    QCOMPARE(w->getDate->windowTitle(), QStringLiteral("System Working Date"));
    QVERIFY(w->getDate->Edit_LabNo->isHidden());
    QCOMPARE(WorkingDate, QDateTime(QDate(2009, 11, 20), QTime(0, 0)));

    // Closed without OK: the working date stays; unticking asks nothing.
    w->user->onModal([](QDialog &) { return int(QDialog::Rejected); });
    // This tick is answered with Rejected, so the working date stays 20 November.
    n().CheckBoxAutoNumberClick(true);
    QCOMPARE(WorkingDate, QDateTime(QDate(2009, 11, 20), QTime(0, 0)));
    // Unticking shows no dialog. The two dialogs counted by shown() are the two ticks, and no
    // scripted answer is left waiting.
    n().CheckBoxAutoNumberClick(false);
    QVERIFY(!n().AutoNumber);
    QCOMPARE(w->user->pendingAnswers(), 0);
    QCOMPARE(w->user->shown().size(), 2);

    QDateTime prompted;
    w->typeDate("12/01/2009");
    // PromptWorkingDate returns true on OK and writes the chosen date, at midnight, into its
    // argument.
    QVERIFY(n().PromptWorkingDate(prompted));
    QCOMPARE(prompted, QDateTime(QDate(2009, 12, 1), QTime(0, 0)));
}

// A bare sequence takes the prefix of LastLab ("7" becomes 20091107-007). Short sequences are
// padded, surplus leading zeros are trimmed to the length ("0051" becomes 051), and longer
// sequences are kept whole. Rows with a message still return the text given in result.
void TestLabNumbering::verifyLabLookup_data()
{
    QTest::addColumn<QString>("lastLab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("messages");
    const QString last = QStringLiteral("20091107-014");
    const QString bad = QStringLiteral("Error in Lab Number / format");
    QTest::newRow("sequence") << last << "7" << "20091107-007" << QStringList();
    QTest::newRow("full sequence") << last << "014" << "20091107-014" << QStringList();
    QTest::newRow("short full number") << last << "20091108-5" << "20091108-005" << QStringList();
    QTest::newRow("complete") << last << "20091108-017" << "20091108-017" << QStringList();
    QTest::newRow("past the length") << last << "20091107-1000" << "20091107-1000" << QStringList();
    QTest::newRow("surplus zero") << last << "20091108-0051" << "20091108-051" << QStringList();
    QTest::newRow("sequence past the length") << last << "1000" << "20091107-1000" << QStringList();
    // One message: the format of a number known to have no prefix goes unsaid.
    QTest::newRow("nothing before") << "" << "7" << "007" << QStringList{"You must enter on Complete lab number"};
    QTest::newRow("number without its hyphen") << last << "20091107001" << "200911070001" << QStringList{bad};
    QTest::newRow("sequence the number cannot hold") << last << "123456" << "123456000" << QStringList{bad};
    // Five digits still count as a sequence and take the prefix, while six ("123456") do not and
    // raise the format message.
    QTest::newRow("longest sequence it holds") << last << "12345" << "20091107-12345" << QStringList();
    QTest::newRow("hyphen out of place") << last << "2009117-12" << "2009117-1002" << QStringList{bad};
    // Empty input returns empty and shows nothing.
    QTest::newRow("empty") << last << "" << "" << QStringList();
}

// The whole message list is compared, so an extra or repeated message fails the row.
void TestLabNumbering::verifyLabLookup()
{
    QFETCH(QString, lastLab);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(QStringList, messages);
    n().LastLab = lastLab;
    QCOMPARE(n().VerifyLabLookup(typed), result);
    QCOMPARE(w->user->texts(), messages);
    // Any non-empty input, flagged ones included, leaves LastLab equal to the returned text.
    if (!typed.isEmpty()) QCOMPARE(n().LastLab, result);
}

void TestLabNumbering::dayOfYearNumbersKeepTheirHyphen_data()
{
    // Under "yyyyJ" the prefix has five to seven characters.
    QTest::addColumn<QString>("lastLab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("inPlace");
    // These rows set HyphenInPlace true for prefixes of five, six and seven characters. The
    // eight-character and four-character prefixes are false and raise the format message.
    QTest::newRow("first day") << "" << "20261-7" << "20261-007" << true;
    QTest::newRow("day 36") << "" << "202636-12" << "202636-012" << true;
    QTest::newRow("day 365") << "" << "2026365-0001" << "2026365-001" << true;
    QTest::newRow("past the length") << "" << "2026365-1000" << "2026365-1000" << true;
    QTest::newRow("sequence after day 365") << "2026365-004" << "9" << "2026365-009" << true;
    QTest::newRow("prefix too long") << "" << "20263650-1" << "20263650-1" << false;
    QTest::newRow("prefix too short") << "" << "2026-1" << "2026-1000" << false;
}

// The "yyyyJ" setting is applied for each row, since init() restores the fixture's "yyyymmdd".
void TestLabNumbering::dayOfYearNumbersKeepTheirHyphen()
{
    QFETCH(QString, lastLab);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(bool, inPlace);
    w->setting("LabPrefixPattern", "yyyyJ");
    w->readSettings();
    n().LastLab = lastLab;
    QCOMPARE(n().VerifyLabLookup(typed), result);
    // HyphenInPlace is checked on the completed result, and the format message appears exactly
    // when it is false.
    QCOMPARE(n().HyphenInPlace(result), inPlace);
    QCOMPARE(w->user->texts(), inPlace ? QStringList() : QStringList{"Error in Lab Number / format"});
}

// ReserveSet(samples, customer, source lab) queues samples-1 entries in NextLab, each
// "SET,number,customer,source". In "counter at 3" the counter gives 003 and 004. Without a counter
// and with 001 in use, it gives 002 and 003. A new prefix gives 001 and 002. One sample queues
// nothing.
void TestLabNumbering::reserveSet_data()
{
    QTest::addColumn<int>("labDate");
    QTest::addColumn<QVariant>("counter");
    QTest::addColumn<QStringList>("labs");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("counter at 3")
        << 20091107 << QVariant(3) << QStringList{"20091107-001", "20091107-002"} << 3
        << QStringList{"SET,20091107-003,CUST1,20091107-002", "SET,20091107-004,CUST1,20091107-002"};
    QTest::newRow("after the first lab of the day")
        << 20091107 << QVariant() << QStringList{"20091107-001"} << 3
        << QStringList{"SET,20091107-002,CUST1,20091107-002", "SET,20091107-003,CUST1,20091107-002"};
    // A new prefix hands out 1 twice: the queue keeps the numbers distinct.
    QTest::newRow("new prefix") << 20091106 << QVariant() << QStringList() << 3
                                << QStringList{"SET,20091107-001,CUST1,20091107-002",
                                               "SET,20091107-002,CUST1,20091107-002"};
    QTest::newRow("one sample") << 20091107 << QVariant(3) << QStringList() << 1 << QStringList();
}

void TestLabNumbering::reserveSet()
{
    QFETCH(int, labDate);
    QFETCH(QVariant, counter);
    QFETCH(QStringList, labs);
    QFETCH(int, samples);
    QFETCH(QStringList, queued);
    // LabDate is set per row, so "new prefix" (20091106) makes ReserveSet start a new day's
    // counter.
    w->db().exec("UPDATE Key SET KeyNextNumber = :v WHERE KeyFieldName = 'LabDate'", {{"v", labDate}});
    if (counter.isValid())
        w->insert("Key", {{"KeyID", 10}, {"KeyFieldName", "20091107"}, {"KeyNextNumber", counter}});
    for (const QString &lab : labs) w->insert("Labs", {{"LabNo", lab}, {"Customer_code", "CUST1"}});
    // Lab 001 is shown first so the test can check that reserving does not move the lab window.
    w->showLab("20091107-001");

    n().ReserveSet(samples, "CUST1", "20091107-002");
    QCOMPARE(n().NextLab, queued);
    // The lab window stays where it was.
    QCOMPARE(w->lab->Query_Lab->param(TDataModule_Lab1::ParamLab).toString(), QStringLiteral("20091107-001"));
    QCOMPARE(w->user->texts(), QStringList());

    // ParseSetEntry splits a queue entry back into its three fields. The four-digit sequence here
    // passes through unchanged.
    const auto entry = TLabNumbering::ParseSetEntry(QStringLiteral("SET,20091107-1000,CUST1,20091107-002"));
    QVERIFY(entry);
    QCOMPARE(entry->labNo, QStringLiteral("20091107-1000"));
    QCOMPARE(entry->customer, QStringLiteral("CUST1"));
    QCOMPARE(entry->sourceLab, QStringLiteral("20091107-002"));
}

// With LastLab set, a typed "15" completes to 20091107-015. EditLabExit then posts the whole
// pending edit, Po included, and moves the LabsChem and LabsH2o rows to the new number, so no row
// stays under 014.
void TestLabNumbering::renumberingMovesResultRows()
{
    w->insert("Labs", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}, {"TestType", "C"}});
    w->insert("LabsChem", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}, {"Test_code", "PB"},
                           {"Test_Order", labfixture::order("1")}, {"Price", labfixture::money("12.5")}});
    w->insert("LabsChem", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}, {"Test_code", "CU"},
                           {"Test_Order", labfixture::order("2")}, {"Price", labfixture::money("7.5")}});
    w->insert("LabsH2o", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}});
    w->showLab("20091107-014");
    // LastLab supplies the prefix used to complete the typed "15".
    n().LastLab = QStringLiteral("20091107-014");

    // A pending change of another field is saved with it.
    data::Dataset &lab = *w->lab->Query_Lab;
    lab.edit();
    lab["Po"].setAsString("PO-9");
    lab["LabNo"].setAsString("15");
    // True lets the focus leave the lab-number box.
    QVERIFY(n().EditLabExit(true));
    QCOMPARE(lab["LabNo"].asString(), QStringLiteral("20091107-015"));
    QCOMPARE(lab.state(), data::DsState::Browse);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs WHERE LabNo = '20091107-014'"), 0);
    QCOMPARE(w->labColumn("20091107-015", "Po").toString(), QStringLiteral("PO-9"));
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsChem WHERE LabNo = '20091107-015'"), 2);
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsH2o WHERE LabNo = '20091107-015'"), 1);
    // The views follow the lab under its new number.
    QCOMPARE(w->lab->Query_LabChem->recordCount(), 2);
    lab.refresh();
    QCOMPARE(lab["LabNo"].asString(), QStringLiteral("20091107-015"));

    // The hyphen out of place returns the focus to the box.
    lab.edit();
    // "2009110-15" has its hyphen at the wrong place. It completes to 2009110-1005, EditLabExit
    // returns false, and nothing is saved: 015 is still the only row.
    lab["LabNo"].setAsString("2009110-15");
    QVERIFY(!n().EditLabExit(true));
    QCOMPARE(lab["LabNo"].asString(), QStringLiteral("2009110-1005"));
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs WHERE LabNo = '20091107-015'"), 1);
    // The edit is discarded, so the dataset leaves edit state with the 015 record intact.
    lab.cancel();
}

// A number in use is refused with a message and the old number is restored. EditLabExit still
// returns true, and the result rows stay under 014.
void TestLabNumbering::renumberingToANumberInUseIsRefused()
{
    w->insert("Labs", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}});
    w->insert("LabsChem", {{"LabNo", "20091107-014"}, {"Customer_code", "C1"}, {"Test_code", "PB"}});
    w->insert("Labs", {{"LabNo", "20091107-020"}, {"Customer_code", "C2"}});
    w->showLab("20091107-014");
    data::Dataset &lab = *w->lab->Query_Lab;
    lab.edit();
    lab["LabNo"].setAsString("20091107-020");
    QVERIFY(n().EditLabExit(true));
    QCOMPARE(w->user->lastText(),
             QStringLiteral("Lab number 20091107-020 is in use by another lab; this lab keeps number 20091107-014."));
    QCOMPARE(lab["LabNo"].asString(), QStringLiteral("20091107-014"));
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsChem WHERE LabNo = '20091107-014'"), 1);

    // Posted another way, the lab data module refuses the move whole.
    lab["LabNo"].setValue("20091107-020");
    QVERIFY_THROWS_EXCEPTION(data::DbError, lab.post());
    lab.cancel();
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs WHERE LabNo = '20091107-014'"), 1);
    QCOMPARE(w->count("SELECT COUNT(*) FROM LabsChem WHERE LabNo = '20091107-014'"), 1);
}

// Two labnew_probe processes share this test's database through dataSetting(), and each makes 12
// labs for C1 dated 7 November 2009. Each prints "ready", then waits for "go" so both start
// numbering together. Each prints one number per line, and all 24 must be distinct.
void TestLabNumbering::twoProgramsNumberLabsAtOnce()
{
    // Both start a new prefix at the same moment and make labs through New.
    constexpr int perProgram = 12;
    std::vector<std::unique_ptr<QProcess>> probes;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(LABNEW_PROBE),
                 {w->t->dataSetting(), QString::number(perProgram), QStringLiteral("C1"), QStringLiteral("2009-11-07")});
        QVERIFY(p->waitForStarted(60000));
        probes.push_back(std::move(p));
    }
    for (auto &p : probes) {
        while (!p->canReadLine()) QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
        QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
    }
    for (auto &p : probes) {
        // "go" is written only after both have reported ready. Closing the write channel ends the
        // probe's input.
        p->write("go\n");
        p->closeWriteChannel();
    }
    QSet<QString> numbers;
    for (auto &p : probes) {
        // Each probe has three minutes to finish. A non-zero exit shows its stderr.
        QVERIFY(p->waitForFinished(180000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        const QStringList made = QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(made.size(), perProgram);
        for (const QString &number : made) {
            QVERIFY2(!numbers.contains(number), qPrintable(number));
            QVERIFY(number.startsWith("20091107-"));
            numbers.insert(number);
        }
    }
    // Labs starts empty here, so exactly 24 rows mean every reported number was stored, and stored
    // for C1 under the expected prefix.
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), 2 * perProgram);
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs WHERE Customer_code = 'C1' AND LabNo LIKE '20091107-%'"),
             2 * perProgram);
}

VELMORA_DB_TEST_MAIN(TestLabNumbering)
#include "tst_labnumbering.moc"
