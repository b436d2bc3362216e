// Typing rules of date boxes: the blank shortcuts while typing, the completion
// when a box is left, and the completion of a grid cell's date.
#include "core/UnitSys.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Local date-time; the time defaults to midnight.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

}  // namespace

// Drives TfrmUnitSys's date-box handlers. DateEdit and DateExit work on a QLineEdit with a
// reference date, and ColDateExit works on plain strings. "Now" comes from the clock member, set
// to clockTime in init.
class TestUnitSys : public QObject {
    Q_OBJECT

    QDateTime clockTime = at(2027, 2, 3, 10, 11, 12);
    std::unique_ptr<TfrmUnitSys> unitSys;

private slots:
    void init();
    void cleanup();
    void dateEdit_data();
    void dateEdit();
    void dateEditOnlyForTypedText();
    void dateEditWhileTyping();
    void dateExit_data();
    void dateExit();
    void dateExitReturnsFocus();
    void colDateExit_data();
    void colDateExit();
};

void TestUnitSys::init()
{
    // Reset here because colDateExit moves clockTime for its rows.
    clockTime = at(2027, 2, 3, 10, 11, 12);
    unitSys = std::make_unique<TfrmUnitSys>();
    // The lambda reads clockTime at each call, so a test can move "now" after init. Rows with a
    // null reference depend on it and expect 2027 values.
    unitSys->clock = [this] { return clockTime; };
}

void TestUnitSys::cleanup()
{
    unitSys.reset();
}

void TestUnitSys::dateEdit_data()
{
    QTest::addColumn<QDateTime>("ref");
    QTest::addColumn<QString>("typed");  // the box's text after the last key
    QTest::addColumn<QString>("expected");
    // Expected cursor position after the call.
    QTest::addColumn<int>("caret");

    const QDateTime feb3 = at(2027, 2, 3);
    // A trailing blank completes the part being typed from the reference. A lone blank gives the
    // month 02, a digit is padded to two, and "/" is appended. The caret moves to the new end: 3,
    // 6 or 8.
    QTest::newRow("1: blank gives the month") << feb3 << " " << "02/" << 3;
    QTest::newRow("2: one digit is padded") << feb3 << "5 " << "05/" << 3;
    QTest::newRow("2: seven") << feb3 << "7 " << "07/" << 3;
    QTest::newRow("3: two digits") << feb3 << "05 " << "05/" << 3;
    QTest::newRow("4: blank gives the day") << feb3 << "07/ " << "07/03/" << 6;
    QTest::newRow("5: one-digit day padded") << feb3 << "05/3 " << "05/03/" << 6;
    QTest::newRow("6: two-digit day") << feb3 << "05/03 " << "05/03/" << 6;
    // The year gets the reference's last two digits, so 2027 gives 27.
    QTest::newRow("7: blank gives the year") << feb3 << "05/03/ " << "05/03/27" << 8;

    // references at month and year ends
    const QDateTime dec31 = at(2026, 12, 31, 23, 59, 59);
    QTest::newRow("year end: month") << dec31 << " " << "12/" << 3;
    QTest::newRow("year end: day") << dec31 << "12/ " << "12/31/" << 6;
    QTest::newRow("year end: year") << dec31 << "12/31/ " << "12/31/26" << 8;
    QTest::newRow("month end: day 31") << at(2027, 1, 31) << "01/ " << "01/31/" << 6;
    QTest::newRow("month end: day 28") << at(2027, 2, 28) << "02/ " << "02/28/" << 6;
    QTest::newRow("leap day") << at(2028, 2, 29) << "02/ " << "02/29/" << 6;
    QTest::newRow("century: 00") << at(2000, 1, 1) << "01/01/ " << "01/01/00" << 8;
    QTest::newRow("century end: 99") << at(2099, 12, 31) << "12/31/ " << "12/31/99" << 8;
    // A null reference falls back to the clock, 2027-02-03, so the year is 27.
    QTest::newRow("no reference: now") << QDateTime() << "05/03/ " << "05/03/27" << 8;

    // left alone; the caret still goes to 10 or the end
    QTest::newRow("no blank at the end") << feb3 << "05" << "05" << 2;
    QTest::newRow("blank inside") << feb3 << "0 5" << "0 5" << 3;
    // A trailing blank after a partial or full year is left as typed.
    QTest::newRow("8 characters") << feb3 << "05/03/2 " << "05/03/2 " << 8;
    QTest::newRow("full with a blank") << feb3 << "05/03/27 " << "05/03/27 " << 9;
    QTest::newRow("long: caret at 10") << feb3 << "05/03/2027 10" << "05/03/2027 10" << 10;
}

void TestUnitSys::dateEdit()
{
    QFETCH(QDateTime, ref);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, caret);

    QLineEdit box;
    box.setText(typed);
    // Starting the caret at 0 shows that DateEdit moves it.
    box.setCursorPosition(0);
    box.setModified(true);  // as typed by the operator
    unitSys->DateEdit(&box, ref);
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.cursorPosition(), caret);
}

// Text set by code is not flagged modified, so DateEdit leaves both the text and the caret alone.
// A modified empty box stays empty.
void TestUnitSys::dateEditOnlyForTypedText()
{
    QLineEdit box;
    box.setText(QStringLiteral("05/ "));  // set by code: not modified
    box.setCursorPosition(1);
    unitSys->DateEdit(&box, at(2027, 2, 3));
    QCOMPARE(box.text(), QStringLiteral("05/ "));
    QCOMPARE(box.cursorPosition(), 1);

    box.clear();
    box.setModified(true);
    unitSys->DateEdit(&box, at(2027, 2, 3));
    QCOMPARE(box.text(), QString());

    unitSys->DateEdit(nullptr, at(2027, 2, 3));  // no box: nothing happens
}

// Key by key, as a date box's change handler calls it.
void TestUnitSys::dateEditWhileTyping()
{
    QLineEdit box;
    const QDateTime working = at(2027, 2, 3);
    // DateEdit's own setText also emits textChanged. setText clears the modified flag, so that
    // nested call leaves the box alone.
    connect(&box, &QLineEdit::textChanged, this, [&] { unitSys->DateEdit(&box, working); });

    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(box.text(), QStringLiteral("02/"));
    // "1 " after "02/" pads the day, giving "02/01/".
    QTest::keyClicks(&box, QStringLiteral("1 "));
    QCOMPARE(box.text(), QStringLiteral("02/01/"));
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(box.text(), QStringLiteral("02/01/27"));
    QCOMPARE(box.cursorPosition(), 8);

    box.clear();
    QTest::keyClicks(&box, QStringLiteral("7 "));
    QCOMPARE(box.text(), QStringLiteral("07/"));
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(box.text(), QStringLiteral("07/03/"));
    // Digits with no trailing blank are never completed, so a four-digit year stays as typed.
    QTest::keyClicks(&box, QStringLiteral("2027"));
    QCOMPARE(box.text(), QStringLiteral("07/03/2027"));
}

void TestUnitSys::dateExit_data()
{
    QTest::addColumn<QDateTime>("ref");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Expected focus after DateExit: on the box when refused, elsewhere when accepted.
    QTest::addColumn<bool>("refused");  // the box keeps its text and takes the focus back

    const QDateTime feb3 = at(2027, 2, 3);
    // "5/3" keeps its typed form and gains "/2027". A day alone is padded into mm/dd/yyyy with the
    // reference's month and year.
    QTest::newRow("month/day gets the year") << feb3 << "5/3" << "5/3/2027" << false;
    QTest::newRow("a day alone") << feb3 << "17" << "02/17/2027" << false;
    QTest::newRow("full date kept") << feb3 << "02/14/2027" << "02/14/2027" << false;
    QTest::newRow("two-digit year kept") << feb3 << "02/14/27" << "02/14/27" << false;
    QTest::newRow("with a time") << feb3 << "02/14/2027 10:30" << "02/14/2027 10:30" << false;
    QTest::newRow("empty left alone") << feb3 << "" << "" << false;
    QTest::newRow("13/45 refused") << feb3 << "13/45" << "13/45" << true;
    QTest::newRow("02/30/2027 refused") << feb3 << "02/30/2027" << "02/30/2027" << true;
    // The month comes from the reference, February, so day 31 does not exist and the box is
    // refused.
    QTest::newRow("day 31 of February refused") << feb3 << "31" << "31" << true;
    QTest::newRow("letters refused") << feb3 << "abc" << "abc" << true;

    // references at month and year ends
    QTest::newRow("year end: a day alone") << at(2026, 12, 31, 23, 59) << "17" << "12/17/2026" << false;
    QTest::newRow("year end: month/day") << at(2026, 12, 31) << "1/2" << "1/2/2026" << false;
    QTest::newRow("month end: day 31") << at(2027, 1, 31) << "31" << "01/31/2027" << false;
    // The year for the leap check is the reference's, so 2/29 passes in 2028 and fails in 2027.
    QTest::newRow("leap year: 2/29") << at(2028, 12, 31) << "2/29" << "2/29/2028" << false;
    QTest::newRow("no leap year: 2/29 refused") << at(2027, 12, 31) << "2/29" << "2/29" << true;
    QTest::newRow("no reference: now") << QDateTime() << "17" << "02/17/2027" << false;
}

void TestUnitSys::dateExit()
{
    QFETCH(QDateTime, ref);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, refused);

    // A shown, active window is needed so that focus can really move. The other box holds the
    // focus before DateExit.
    QWidget window;
    auto *box = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setText(text);
    other->setFocus();
    unitSys->DateExit(box, ref);
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->hasFocus(), refused);
}

void TestUnitSys::dateExitReturnsFocus()
{
    // Leaving a box with an invalid date: its exit handler puts the focus back.
    QWidget window;
    auto *box = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Calls DateExit on each FocusOut of the box, as an exit handler would. Returning false lets
    // the box still get the event.
    struct ExitFilter : QObject {
        TfrmUnitSys *u;
        QLineEdit *box;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == box && e->type() == QEvent::FocusOut) u->DateExit(box, QDateTime());
            return false;
        }
    } exit;
    exit.u = unitSys.get();
    exit.box = box;
    box->installEventFilter(&exit);

    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("13/45"));
    other->setFocus();
    QCOMPARE(box->text(), QStringLiteral("13/45"));
    // The refused box took the focus back, so the next setFocus on other causes a new FocusOut.
    QVERIFY(box->hasFocus());

    box->setText(QStringLiteral("5/3"));
    other->setFocus();
    // The null reference falls back to the clock, so the year is 2027.
    QCOMPARE(box->text(), QStringLiteral("5/3/2027"));
    QVERIFY(other->hasFocus());
}

void TestUnitSys::colDateExit_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // The result of ColDateExit, written through its second argument.
    QTest::addColumn<QString>("expected");  // empty: no date

    const QDateTime feb3 = at(2027, 2, 3, 10, 11, 12);
    QTest::newRow("month/day: this year") << feb3 << "5/3" << "" << "5/3/2027";
    QTest::newRow("full date kept") << feb3 << "5/3/2026" << "" << "5/3/2026";
    QTest::newRow("two-digit year kept") << feb3 << "5/3/26" << "" << "5/3/26";
    QTest::newRow("with a time kept") << feb3 << "5/3/2026 8:15 AM" << "" << "5/3/2026 8:15 AM";
    // Empty text gives now in the given pattern. With no pattern, it gives date and time with
    // AM/PM.
    QTest::newRow("empty: now in the lab pattern") << feb3 << "" << "mm/dd/yy" << "02/03/27";
    QTest::newRow("empty: four-digit pattern") << feb3 << "" << "mm/dd/yyyy" << "02/03/2027";
    QTest::newRow("empty, no pattern: date and time") << feb3 << "" << "" << "02/03/2027 10:11:12 AM";
    QTest::newRow("no month 13") << feb3 << "13/45" << "" << "";
    QTest::newRow("no 2/30") << feb3 << "2/30/2027" << "" << "";
    // Unlike DateExit, a day alone is not completed and gives no date.
    QTest::newRow("a day alone is no date") << feb3 << "17" << "" << "";
    QTest::newRow("no date at all") << feb3 << "abc" << "" << "";
    // month and year ends
    QTest::newRow("year end: month/day") << at(2026, 12, 31, 23, 59, 59) << "12/31" << "" << "12/31/2026";
    QTest::newRow("leap year: 2/29") << at(2028, 1, 31) << "2/29" << "" << "2/29/2028";
    QTest::newRow("no leap year: 2/29") << at(2027, 1, 31) << "2/29" << "" << "";
}

void TestUnitSys::colDateExit()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    // Set before the call so that the empty-text rows format this time.
    clockTime = now;
    // "stale" shows that a row expecting no date has its result cleared, not left as it was.
    QString result = QStringLiteral("stale");
    unitSys->ColDateExit(text, result, pattern);
    QCOMPARE(result, expected);
}

QTEST_MAIN(TestUnitSys)
#include "tst_unitsys.moc"
