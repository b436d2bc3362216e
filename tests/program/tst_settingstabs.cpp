// The settings window's Company Info, Grid Display and Key Control pages on
// the wired program, through their controls, on both engines: the pages per
// table, the display address, the authentication list, the e-mail password
// against a real SMTP server, the grid layouts per user, and the counters'
// Next Number, also while other programs take numbers. With VELMORA_SHOT_DIR
// set, pictures of Company Info and Grid Display.
#include "core/ApplCtrlRules.h"
#include "core/dmXAppl.h"
#include "core/ktApplCtrl.h"
#include "platform/os/SecretBox.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/ktUtilEmail.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestApp.h"
#include "tests/support/WidgetItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <set>

using testsupport::SmtpPeer;

namespace {

using testsupport::itemsOf;

// Account name the SMTP peer requires; tests put it in OwnerEmailAccount so the test window logs
// in with it.
const QString kUser = QStringLiteral("lab-account");
// Password the peer accepts; passwordNeverShown searches widget texts, captured log lines and
// errlog messages for this exact string, so any place it leaks would be found by a plain substring
// match.
const QString kPassword = QStringLiteral("Riv3r&Well pw");

// Collects every Qt log message from initTestCase on and is never cleared, so passwordNeverShown
// also sees what the earlier password cases logged.
QStringList capturedLog;
// Handler that was in place before captureMessage; cleanupTestCase puts it back.
QtMessageHandler previousHandler = nullptr;

// Records the text first, then forwards to the earlier handler so the normal test output still
// appears; with no earlier handler (null) the message is only recorded.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    capturedLog << text;
    if (previousHandler) previousHandler(type, context, text);
}

// Hidden tabs still count in count(), so only tabs reported visible are kept, in tab order;
// pagesPerTable compares this list with the expected page names.
QStringList visibleTabs(const QTabWidget &pages)
{
    QStringList out;
    for (int i = 0; i < pages.count(); ++i)
        if (pages.isTabVisible(i)) out << pages.tabText(i);
    return out;
}

// The tree as indented lines ("  " per level).
void treeLines(const QTreeWidgetItem *item, int level, QStringList &out)
{
    // Two blanks per level: the user node at level 0 gives "<Master>", a form at level 1 "
    // Form_Lab1", a grid at level 2 "    DBGrid1".
    out << QString(2 * level, QLatin1Char(' ')) + item->text(0);
    for (int i = 0; i < item->childCount(); ++i) treeLines(item->child(i), level + 1, out);
}

// Path steps are matched below the first top-level item (the root such as "<Grids>" or "<Users>"),
// so an empty path returns the root itself. If several children share a step's text, the last one
// wins because later matches overwrite next.
QTreeWidgetItem *findNode(QTreeWidget &tree, const QStringList &path)
{
    QTreeWidgetItem *node = tree.topLevelItem(0);
    for (const QString &step : path) {
        QTreeWidgetItem *next = nullptr;
        // Once a step finds no child, node is null and the guard keeps it null for every later
        // step, so the result is null rather than a crash.
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == step) next = node->child(i);
        node = next;
    }
    return node;
}

// Every text a widget of w shows or holds.
QStringList shownTexts(const QWidget &w)
{
    // Line edits give text, placeholder and tool tip; labels text and tool tip; plain text edits
    // their content; lists and combo boxes all their items, not just the current one.
    QStringList out;
    for (const QLineEdit *e : w.findChildren<QLineEdit *>()) out << e->text() << e->placeholderText() << e->toolTip();
    for (const QLabel *l : w.findChildren<QLabel *>()) out << l->text() << l->toolTip();
    for (const QPlainTextEdit *m : w.findChildren<QPlainTextEdit *>()) out << m->toPlainText();
    for (const QListWidget *l : w.findChildren<QListWidget *>()) out << itemsOf(*l);
    for (const QComboBox *c : w.findChildren<QComboBox *>()) out << itemsOf(*c);
    return out;
}

}  // namespace

// One TestApp, SMTP peer and key folder serve all tests, made in initTestCase; the scripted user
// is made anew in init, and init also resets the Owner row, so each test starts from the same
// Owner columns and an empty peer.
class TestSettingsTabs : public QObject {
    Q_OBJECT

    testsupport::TestCertificates certs;
    SmtpPeer peer;  // plain, login required
    // Holds the key files: init points the sender at desk.key here, and passwordThisDeskCannotOpen
    // makes other key files beside it.
    QTemporaryDir keys;
    // Made only after the message handler is installed, so what the program logs while starting
    // lands in capturedLog too.
    std::unique_ptr<testsupport::TestApp> app;
    // Answers the program's questions and dialogs as scripted (answer, onModal) and records every
    // message shown, read back through texts(), shown() and lastText().
    std::unique_ptr<ui::ScriptedSeam> user;

    data::Db &db() { return app->db(); }
    TfrmApplCtrl &win() { return *app->applCtrl; }

    // The column name is pasted into the SQL text, the value bound; the UPDATE has no WHERE, so it
    // sets the column on every Owner row.
    void setOwner(const QString &column, const QVariant &value)
    {
        db().exec(QStringLiteral("UPDATE Owner SET %1 = :v").arg(column), {{"v", value}});
    }

    // The column's value from the first Owner row the query returns.
    QVariant owner(const QString &column) { return db().scalar(QStringLiteral("SELECT %1 FROM Owner").arg(column)); }

    // The Owner row as stored, column by column.
    QVariantMap ownerRow()
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM Owner"));
        QVariantMap row;
        if (!q.next()) return row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) row.insert(r.fieldName(i).toLower(), q.value(i));
        return row;
    }

    // Returns whether the window became active; every test wraps it in QVERIFY before working the
    // controls.
    bool showWindow()
    {
        win().show();
        return QTest::qWaitForWindowActive(&win());
    }

    // Closes through the Close button as a clerk would and waits up to 10 s for the window to
    // hide; tests read the columns after this to see what closing wrote.
    void closeWindow()
    {
        QTest::mouseClick(win().btnClose, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!win().isVisible(), 10000);
    }

    // Types text into an edit as a clerk does (the edit focused first).
    static void typeInto(QWidget *w, const QString &text)
    {
        // Focusing first moves the focus away from the previous control, so that control gets its
        // focus-out before the new text arrives.
        w->setFocus();
        QTest::keyClicks(w, text);
    }

    // Leaves the focused control for another.
    static void leaveTo(QWidget *w)
    {
        // Moving the focus is how a field is "left"; processing events afterwards lets what the
        // window does on leaving a control run before the test checks its result.
        w->setFocus();
        QCoreApplication::processEvents();
    }

    // A null userName stores DGUserName as NULL, which is how master rows are told apart; DGKey is
    // always 1 and DGSize 80, and column -1 with show 0 marks a hidden column.
    void addLayoutRow(const QVariant &userName, const QString &form, const QString &grid, const QString &field,
                      int show, int column, const QString &title)
    {
        db().exec(QStringLiteral("INSERT INTO ApplDG (DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, "
                                 "DGColumn, DGSize, DGTitle) VALUES (1, :u, :f, :g, :fl, :s, :c, 80, :t)"),
                  {{"u", userName}, {"f", form}, {"g", grid}, {"fl", field}, {"s", show}, {"c", column}, {"t", title}});
    }

    // Layout rows of a user (empty: the master) and grid, by key: title, shown, column.
    QStringList layout(const QString &userName, const QString &grid)
    {
        // For the master the filter must be "IS NULL" because "= NULL" matches no row, and only
        // then is :u left out of the bindings. Rows come in ApplDGRowID order, that is insertion
        // order, not column order.
        QSqlQuery q = db().exec(QStringLiteral("SELECT DGTitle, DGShow, DGColumn FROM ApplDG WHERE %1 AND DGGrid = :g "
                                               "ORDER BY ApplDGRowID")
                                    .arg(userName.isEmpty() ? QStringLiteral("DGUserName IS NULL")
                                                            : QStringLiteral("DGUserName = :u")),
                                userName.isEmpty() ? data::Params{{"g", grid}} : data::Params{{"g", grid}, {"u", userName}});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1 %2 %3").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        return out;
    }

    // The realistic layouts: the master's of two windows, a copy of one for
    // ALICE and one for O'Brien.
    void seedLayouts()
    {
        // Cleared first, so every test that seeds sees exactly these rows, whatever an earlier
        // test wrote.
        db().exec(QStringLiteral("DELETE FROM ApplDG"));
        const QStringList labCols{"LabNo", "Customer_code", "Collect_date", "Source", "TestType"};
        // Worked through: LabNo i=0 gets column 0, Customer_code 1, Collect_date 2, Source (i=3)
        // is hidden with DGShow 0 and column -1, TestType (i=4) gets i-1 = 3, so the shown columns
        // run 0..3 without a gap.
        for (int i = 0; i < labCols.size(); ++i)
            addLayoutRow({}, "Form_Lab1", "DBGrid1", labCols[i], i == 3 ? 0 : 1, i == 3 ? -1 : (i < 3 ? i : i - 1),
                         labCols[i]);
        addLayoutRow({}, "Form_Lab1", "dbgTests", "Test", 1, 0, "Test");
        addLayoutRow({}, "Form_Lab1", "dbgTests", "Result", 1, 1, "Result");
        addLayoutRow({}, "frmCustomer", "dbgSources", "SourceName", 1, 0, "Source");
        addLayoutRow({}, "frmCustomer", "dbgSources", "StateCode", 1, 1, "State Code");
        // ALICE's copy holds only DBGrid1 of Form_Lab1; gridTree shows her the master's forms and
        // grids all the same.
        addLayoutRow("ALICE", "Form_Lab1", "DBGrid1", "LabNo", 1, 0, "Lab #");
        // A mixed-case name with a quote; the tree shows it as "O'BRIEN", and deleteUser adds a
        // lower-case row of the same name.
        addLayoutRow("O'Brien", "frmCustomer", "dbgSources", "SourceName", 1, 0, "Source");
    }

    // Delete before insert leaves a single row per name however often a test sets it; every
    // setting goes in group Grids as type Boolean, with the text stored as given ("True", "False",
    // "-1").
    void setSetting(const QString &name, const QString &value)
    {
        db().exec(QStringLiteral("DELETE FROM Appl WHERE ApplControlName = :n"), {{"n", name}});
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlGroup, ApplControlType, "
                                 "ApplControlAsString) VALUES (:n, 'Grids', 'Boolean', :v)"),
                  {{"n", name}, {"v", value}});
    }

    // QVERIFY2 fails the helper when the path is missing, before any selection is made.
    void chooseNode(const QStringList &path)
    {
        QTreeWidgetItem *node = findNode(*win().TreeView1, path);
        QVERIFY2(node, qPrintable(path.join('/')));
        // Choosing an item that is already current changes nothing, so the root is chosen first;
        // after rows are edited in the database (renumberWritesTheLinesRow) choosing the same grid
        // again then reloads its list.
        win().TreeView1->setCurrentItem(win().TreeView1->topLevelItem(0));  // the list read afresh
        win().TreeView1->setCurrentItem(node);
    }

    // A single click selects the line first, then the double click toggles its mark;
    // renumberColumns checks the selection stays on that line.
    void doubleClickLine(int row)
    {
        QListWidget *list = win().lbGridColumns;
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Reads Next Number straight from the Key table; a missing counter yields a null value, which
    // gives 0.
    qint64 counter(const QString &name)
    {
        return db().scalar(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE KeyFieldName = :n"), {{"n", name}})
            .toLongLong();
    }

    // Clicks the first row whose first column equals the name exactly, through the viewport as a
    // mouse would; a name not in the grid fails the test naming the counter.
    void chooseCounter(const QString &name)
    {
        QTableWidget *grid = win().dbgKeys;
        for (int i = 0; i < grid->rowCount(); ++i)
            if (grid->item(i, 0)->text() == name) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(i, 0)).center());
                QCOMPARE(grid->currentRow(), i);
                return;
            }
        QFAIL(qPrintable(name));
    }

    // Replaces the Next Number as typed and takes it with Return.
    void typeNextNumber(const QString &text)
    {
        // Select-all then Delete empties the edit, so the "empty" case really leaves no text;
        // nothing is committed here, callers press Return themselves, which
        // nextNumberWhileOthersTakeNumbers delays on purpose.
        QLineEdit *e = win().dbeKeyNextNumber;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }

    // The e-mail test window, scripted: a simple test message to one address.
    void scriptEmailTest()
    {
        // Answers the next modal dialog; dynamic_cast on a reference throws if that dialog is not
        // the e-mail window. The message is sent by the click while the dialog is up, and Accepted
        // is then returned as its result.
        user->onModal([](QDialog &d) {
            auto &mail = dynamic_cast<TfrmUtilEmail &>(d);
            mail.edtToEmail->setText("client@customer.test");
            mail.edtSubject->setText("Settings test");
            QTest::mouseClick(mail.btnSimpleTest, Qt::LeftButton);
            return int(QDialog::Accepted);
        });
    }

private slots:
    // Order matters: certificates checked, the peer started with the account and password it will
    // demand, the handler installed, and only then the program made.
    void initTestCase()
    {
        QVERIFY2(certs.ok(), qPrintable(certs.error()));
        QString error;
        SmtpPeer::Options o;
        o.user = kUser;
        o.password = kPassword;
        QVERIFY2(peer.start(o, &error), qPrintable(error));
        // Keeps the earlier handler so captureMessage can forward to it and cleanupTestCase can
        // restore it.
        previousHandler = qInstallMessageHandler(captureMessage);
        app = std::make_unique<testsupport::TestApp>();
    }

    // The program goes before the handler is restored, so messages during its teardown are still
    // captured.
    void cleanupTestCase()
    {
        app.reset();
        qInstallMessageHandler(previousHandler);
    }

    void init()
    {
        user = std::make_unique<ui::ScriptedSeam>();
        // Each test starts with the business name and e-mail set and every address, SMTP, password
        // and authentication column (OwnerZRowUpdateCnt, see authList) null.
        db().exec(QStringLiteral("UPDATE Owner SET OwnerBusName = 'Velmora Water Lab', OwnerAddress = NULL, "
                                 "OwnerCity = NULL, OwnerStateCode = NULL, OwnerPostalCode = NULL, "
                                 "OwnerContactPerson = NULL, OwnerDisplayAddress = NULL, OwnerPhone = NULL, OwnerEmail = 'lab@velmora.test', "
                                 "OwnerSMTPServer = NULL, OwnerEmailAccount = NULL, OwnerEmailPassword = NULL, "
                                 "OwnerZRowUpdateCnt = NULL"));
        // Empties the peer's record, so counts such as messages().size() == 1 belong to the
        // current test alone.
        peer.clear();
        // Reset each test because passwordThisDeskCannotOpen points the sender at another key
        // file.
        app->utilEmail->sender().keyFile = keys.filePath("desk.key");
    }

    void cleanup()
    {
        // made() guards against building the window just to close it; a window left open, for
        // example by the early return in passwordThisDeskCannotOpen, is closed so the next
        // showWindow starts from a fresh show.
        if (app->applCtrl.made() && win().isVisible()) win().reject();
        user.reset();
    }

    // Each page shows when its table exists; the window opens on Company Info,
    // without Owner on Grid Display; without Appl the other pages still show.
    void pagesPerTable_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("active");
        // The four page names in tab order; each row drops one table and expects its page gone.
        const QStringList all{"Company Info", "Settings", "Grid Display", "Key Control"};
        QTest::newRow("all") << QString() << all << "Company Info";
        // Without Owner the window opens on Grid Display, not on Settings, the first page left.
        QTest::newRow("no Owner") << "Owner" << QStringList{"Settings", "Grid Display", "Key Control"} << "Grid Display";
        QTest::newRow("no Appl") << "Appl" << QStringList{"Company Info", "Grid Display", "Key Control"} << "Company Info";
        QTest::newRow("no ApplDG") << "ApplDG" << QStringList{"Company Info", "Settings", "Key Control"} << "Company Info";
        QTest::newRow("no Key") << "Key" << QStringList{"Company Info", "Settings", "Grid Display"} << "Company Info";
    }
    void pagesPerTable()
    {
        QFETCH(QString, dropped);
        QFETCH(QStringList, tabs);
        QFETCH(QString, active);
        // A database of its own, so dropping a table leaves the shared program's database whole
        // for the other tests.
        testsupport::TestDb other(true, QStringLiteral("pages"));
        if (!dropped.isEmpty()) other.db().exec(QStringLiteral("DROP TABLE %1").arg(dropped));
        // The window is built here on that database rather than taken from the shared program.
        TdmXAppl appl(other.db());
        TfrmApplCtrl w(&appl);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(visibleTabs(*w.PageControl1), tabs);
        QCOMPARE(w.PageControl1->tabText(w.PageControl1->currentIndex()), active);
        // A missing table must not bring up any message.
        QVERIFY2(user->texts().isEmpty(), qPrintable(user->texts().join('\n')));
        // The tree and the counters are checked only when their table was kept; the counter grid
        // holds at least five rows.
        if (dropped != "ApplDG") QCOMPARE(w.TreeView1->topLevelItem(0)->text(0), QString("<Grids>"));
        if (dropped != "Key") QVERIFY(w.dbgKeys->rowCount() >= 5);
        w.accept();
    }

    // Every control of Company Info shows its column of the Owner row; the
    // data path never shows a password.
    void companyInfoShowsTheOwnerRow()
    {
        setOwner("OwnerPhone", "555-0142");
        setOwner("OwnerWebPage", "www.velmora.test");
        setOwner("OwnerEmailAccount", kUser);
        setOwner("OwnerSMTPServer", "127.0.0.1:2525");
        // A flag column set to true; the check box must show it checked.
        setOwner("OwnerBCCeMail", true);
        QVERIFY(showWindow());
        QCOMPARE(win().dbeOwnerBusName->text(), QString("Velmora Water Lab"));
        QCOMPARE(win().dbeOwnerPhone->text(), QString("555-0142"));
        QCOMPARE(win().dbeOwnerWebPage->text(), QString("www.velmora.test"));
        QCOMPARE(win().dbeEmailAccount->text(), kUser);
        QCOMPARE(win().dbeEmailServer->text(), QString("127.0.0.1:2525"));
        QVERIFY(win().dbcBCCEmail->isChecked());
        // The data path shows the database's display name, and it must not carry the word
        // password.
        QCOMPARE(win().lbDataPath->text(), db().displayName());
        QVERIFY(!win().lbDataPath->text().contains("password", Qt::CaseInsensitive));
        QVERIFY(!win().lbCurrentExe->text().isEmpty());
        QCOMPARE(win().dbeEmailPassword->echoMode(), QLineEdit::Password);
        // The password edit never shows the stored value; with the column null (see init) the
        // status reads "not set" and Remove is disabled.
        QVERIFY(win().dbeEmailPassword->text().isEmpty());
        QCOMPARE(win().lbPasswordStatus->text(), QString("not set"));
        QVERIFY(!win().btnRemovePassword->isEnabled());
    }

    // The display address is rebuilt when a field of it was changed and is
    // left: name, the address lines, city + ", " + state + two blanks + zip;
    // a change of the contact rebuilds it too, over a hand edit.
    void displayAddressRebuilt()
    {
        QVERIFY(showWindow());
        TfrmApplCtrl &w = win();
        w.dbeOwnerBusName->setFocus();
        // Select-all makes the typed name replace the one init stored.
        w.dbeOwnerBusName->selectAll();
        QTest::keyClicks(w.dbeOwnerBusName, "Riverside Water Lab");
        typeInto(w.dbmOwnerAddress, "120 Mill Road");
        // Return inside the address memo starts its second line, giving "120 Mill Road" and "Suite
        // 4".
        QTest::keyClick(w.dbmOwnerAddress, Qt::Key_Return);
        QTest::keyClicks(w.dbmOwnerAddress, "Suite 4");
        typeInto(w.dbeOwnerCity, "Salem");
        typeInto(w.dbeOwnerStateCode, "OR");
        typeInto(w.dbeOwnerPostalCode, "97301");
        // Leaving the postal code for the phone is what triggers the rebuild.
        leaveTo(w.dbeOwnerPhone);
        // City, a comma and blank, state, two blanks, zip on the last line: "Salem, OR  97301".
        const QString expected = "Riverside Water Lab\n120 Mill Road\nSuite 4\nSalem, OR  97301";
        QTRY_COMPARE_WITH_TIMEOUT(w.dbmOwnerDisplayAddress->toPlainText(), expected, 10000);
        // The change flag is cleared once the display address is rebuilt.
        QVERIFY(!w.addresschange);

        // A hand edit of the display address, then the contact changed.
        typeInto(w.dbmOwnerDisplayAddress, "typed by hand ");
        // The hand edit is left standing until the contact changes.
        leaveTo(w.dbeOwnerPhone);
        typeInto(w.dbeOwnerContact, "Dana Reyes");
        leaveTo(w.dbeOwnerPhone);
        // The contact change rebuilt the address over the hand edit, back to the same text.
        QTRY_COMPARE_WITH_TIMEOUT(w.dbmOwnerDisplayAddress->toPlainText(), expected, 10000);
        closeWindow();
        // CRLF is turned into LF before comparing, so the check holds whichever line ends were
        // stored.
        QCOMPARE(owner("OwnerDisplayAddress").toString().replace("\r\n", "\n"), expected);
        QCOMPARE(owner("OwnerContactPerson").toString(), QString("Dana Reyes"));
        // With arguments 1 and 3 the address lines after the business name come back, one per
        // entry.
        QCOMPARE(win().BusAddress(1, 3), QStringList({"120 Mill Road", "Suite 4", "Salem, OR  97301"}));
        // Nothing stamps the authentication type.
        QVERIFY(owner("OwnerZRowUpdateCnt").isNull());
    }

    // The list shows the stored code, a null or unknown one as a marked entry
    // that stores nothing; choosing None stores 0 and nothing else.
    void authList_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // Null and unknown codes show a bracketed entry; codes 0 to 4 show their names.
        QTest::newRow("null") << QVariant() << "(not set)";
        QTest::newRow("0") << QVariant(0) << "None";
        QTest::newRow("1") << QVariant(1) << "Username/Password";
        QTest::newRow("2") << QVariant(2) << "StartTLS - Explicit; User/Pass";
        QTest::newRow("3") << QVariant(3) << "StartTLS - Implicit; User/Pass";
        QTest::newRow("4") << QVariant(4) << "StartTLS - Requires User/Pass";
        QTest::newRow("7") << QVariant(7) << "(unknown code 7)";
    }
    void authList()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        setOwner("OwnerZRowUpdateCnt", stored);
        QVERIFY(showWindow());
        QComboBox *combo = win().cmbAuthEmail;
        // The first five entries are always the names of codes 0..4 in order, so a code maps to
        // its index.
        QCOMPARE(itemsOf(*combo).mid(0, 5), AuthTypeNames());
        QCOMPARE(combo->currentText(), shown);
        // Six entries only when the bracketed marked entry was added for a null or unknown code.
        QCOMPARE(combo->count(), shown.startsWith('(') ? 6 : 5);
        closeWindow();
        // Showing and closing store nothing.
        QCOMPARE(owner("OwnerZRowUpdateCnt").isNull(), stored.isNull());
        if (!stored.isNull()) QCOMPARE(owner("OwnerZRowUpdateCnt").toInt(), stored.toInt());

        QVERIFY(showWindow());
        // Snapshot of the whole row, to prove choosing an entry writes the one column and nothing
        // else.
        const QVariantMap before = ownerRow();
        combo->setFocus();
        // Home picks index 0, "None"; it is stored at once, with the window still open.
        QTest::keyClick(combo, Qt::Key_Home);  // "None"
        QCOMPARE(combo->currentText(), QString("None"));
        QVariantMap after = ownerRow();
        QCOMPARE(after.take("ownerzrowupdatecnt").toInt(), 0);
        QVariantMap expected = before;
        expected.remove("ownerzrowupdatecnt");
        QCOMPARE(after, expected);
        // Once a real code is chosen the marked entry is removed, leaving the five names.
        QCOMPARE(combo->count(), 5);  // the marked entry is gone
        QTest::keyClick(combo, Qt::Key_Down);
        // Down picks index 1, "Username/Password", and stores 1 at once as well.
        QCOMPARE(owner("OwnerZRowUpdateCnt").toInt(), 1);
    }

    // Typed, the password is stored sealed; the test window's message logs in
    // with it. The server typed and not left, and the typed password, reach
    // the database before the sender reads it.
    void typedPasswordSealedAndLoginSucceeds()
    {
        setOwner("OwnerEmailAccount", kUser);
        // Code 1 is Username/Password, so the test message logs in.
        setOwner("OwnerZRowUpdateCnt", 1);
        QVERIFY(showWindow());
        typeInto(win().dbeEmailPassword, kPassword);
        // The server is typed but not left before the button is clicked, so the sender must read
        // it from the database anyway.
        typeInto(win().dbeEmailServer, QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        scriptEmailTest();
        QTest::mouseClick(win().btnEmailConfig, Qt::LeftButton);
        // The e-mail window is the only dialog shown: no error or notice on the way.
        QCOMPARE(user->shown().size(), 1);
        QCOMPARE(user->shown().first().text, QString("frmUtilEmail"));

        const QString stored = owner("OwnerEmailPassword").toString();
        // Stored sealed, and the plain password occurs nowhere in the stored text.
        QVERIFY(os::SecretBox::isSealed(stored));
        QVERIFY(!stored.contains(kPassword));
        QCOMPARE(peer.messages().size(), 1);
        const QList<QJsonObject> logins = peer.authAttempts();
        QVERIFY(!logins.isEmpty());
        // The peer saw the same password in the login and accepted it.
        QCOMPARE(logins.last().value("password").toString(), kPassword);
        QVERIFY(logins.last().value("accepted").toBool());
        // After storing, the edit is emptied again and the status reads "stored".
        QVERIFY(win().dbeEmailPassword->text().isEmpty());
        QCOMPARE(win().lbPasswordStatus->text(), QString("stored"));
        QVERIFY(win().btnRemovePassword->isEnabled());
        closeWindow();
        // Closing does not write the password again; the sealed text stays as it was.
        QCOMPARE(owner("OwnerEmailPassword").toString(), stored);
    }

    // An untouched edit, and one typed into and emptied again, write nothing:
    // the stored column stays byte-identical.
    void untouchedPasswordKeepsTheColumn_data()
    {
        QTest::addColumn<bool>("typeAndEmpty");
        QTest::newRow("untouched") << false;
        QTest::newRow("emptied") << true;
    }
    void untouchedPasswordKeepsTheColumn()
    {
        QFETCH(bool, typeAndEmpty);
        // Seals the password with this desk's key file straight into Owner, so the window opens
        // with status "stored".
        SaveOwnerEmailPassword(db(), kPassword, app->utilEmail->sender().keyFile);
        // Compared as bytes, so any rewrite, even one sealing the same password afresh, fails the
        // test.
        const QByteArray before = owner("OwnerEmailPassword").toString().toUtf8();
        QVERIFY(showWindow());
        QCOMPARE(win().lbPasswordStatus->text(), QString("stored"));
        if (typeAndEmpty) {
            typeInto(win().dbeEmailPassword, "abc");
            // Three Backspaces remove "abc", leaving the edit empty after it was typed into.
            for (int i = 0; i < 3; ++i) QTest::keyClick(win().dbeEmailPassword, Qt::Key_Backspace);
        }
        // Another field is changed and left, proving the window does save, just not the password.
        typeInto(win().dbeOwnerPhone, "555-0100");
        leaveTo(win().dbeOwnerFax);
        closeWindow();
        QCOMPARE(owner("OwnerEmailPassword").toString().toUtf8(), before);
        QCOMPARE(owner("OwnerPhone").toString(), QString("555-0100"));
    }

    // A stored password this desk cannot open: at show a notice names the key
    // file tried and the fix. Typed again, it is sealed with this desk's key
    // and a message goes out; a key file others can read is refused for that
    // too, and the stored column stays.
    void passwordThisDeskCannotOpen_data()
    {
        QTest::addColumn<QString>("keyCase");
        QTest::addColumn<bool>("typedAgainSends");
        // "other" seals with a different desk's key, "missing" removes this desk's key file,
        // "open" makes it readable by others.
        QTest::newRow("another key") << "other" << true;
        QTest::newRow("no key file") << "missing" << true;
        QTest::newRow("others can read the key") << "open" << false;
    }
    void passwordThisDeskCannotOpen()
    {
        QFETCH(QString, keyCase);
        QFETCH(bool, typedAgainSends);
        setOwner("OwnerEmailAccount", kUser);
        setOwner("OwnerZRowUpdateCnt", 1);
        setOwner("OwnerSMTPServer", QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        // The key file this desk uses, e.g. keys/other.key for the "other" case.
        const QString deskKey = keys.filePath(keyCase + ".key");
        // Only the "other" case seals with a second key file; the others seal with deskKey, which
        // must exist for that sealing.
        SaveOwnerEmailPassword(db(), kPassword, keyCase == "other" ? keys.filePath("other-desk.key") : deskKey);
        if (keyCase == "missing") QVERIFY(QFile::remove(deskKey));
        // Adds read for others, which makes the key file refused for opening and for sealing.
        if (keyCase == "open") QVERIFY(QFile::setPermissions(deskKey, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QString stored = owner("OwnerEmailPassword").toString();
        // The sender reads this key file from here on, so the stored value cannot be opened at
        // show.
        app->utilEmail->sender().keyFile = deskKey;

        QVERIFY(showWindow());
        QCOMPARE(win().lbPasswordStatus->text(), QString("unreadable here"));
        // The one message shown at show is the notice; it must name the key file tried, the
        // KeyFile setting and what to do.
        QCOMPARE(user->shown().size(), 1);
        const QString notice = user->shown().first().text;
        QVERIFY2(notice.contains(deskKey), qPrintable(notice));
        QVERIFY2(notice.contains("KeyFile"), qPrintable(notice));
        QVERIFY2(notice.contains("enter the password again"), qPrintable(notice));
        // The status label's tool tip repeats the notice in full.
        QCOMPARE(win().lbPasswordStatus->toolTip(), notice);

        typeInto(win().dbeEmailPassword, kPassword);
        // Return commits the typed password, which seals it with this desk's key.
        QTest::keyClick(win().dbeEmailPassword, Qt::Key_Return);
        // With a key file others can read, a second message is shown, which must not contain the
        // password; the status and the stored column stay as before.
        if (!typedAgainSends) {
            QCOMPARE(user->shown().size(), 2);
            QVERIFY(!user->lastText().contains(kPassword));
            QCOMPARE(win().lbPasswordStatus->text(), QString("unreadable here"));
            QCOMPARE(owner("OwnerEmailPassword").toString(), stored);
            return;
        }
        QCOMPARE(win().lbPasswordStatus->text(), QString("stored"));
        // Sealed anew, the stored text differs from the one the desk could not open.
        QVERIFY(owner("OwnerEmailPassword").toString() != stored);
        scriptEmailTest();
        QTest::mouseClick(win().btnEmailConfig, Qt::LeftButton);
        QCOMPARE(peer.messages().size(), 1);
        QVERIFY(peer.authAttempts().last().value("accepted").toBool());
    }

    // A password in the clear shows so; removing it is an explicit action.
    void passwordInTheClearAndRemoved()
    {
        setOwner("OwnerEmailPassword", kPassword);
        QVERIFY(showWindow());
        QVERIFY(win().lbPasswordStatus->text().startsWith("stored unencrypted"));
        user->answer(ui::Seam::Button::No);
        QTest::mouseClick(win().btnRemovePassword, Qt::LeftButton);
        QCOMPARE(owner("OwnerEmailPassword").toString(), kPassword);
        user->answer(ui::Seam::Button::Yes);
        QTest::mouseClick(win().btnRemovePassword, Qt::LeftButton);
        QVERIFY(owner("OwnerEmailPassword").toString().isEmpty());
        QCOMPARE(win().lbPasswordStatus->text(), QString("not set"));
    }

    // After all the password cases: the password never showed in a widget of
    // the settings or test window, in the log or in errlog.
    void passwordNeverShown()
    {
        // Runs after the other password cases because slots run in declaration order, so
        // capturedLog holds what all of them logged.
        setOwner("OwnerEmailAccount", kUser);
        setOwner("OwnerZRowUpdateCnt", 1);
        setOwner("OwnerSMTPServer", QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        QVERIFY(showWindow());
        typeInto(win().dbeEmailPassword, kPassword);
        scriptEmailTest();
        QTest::mouseClick(win().btnEmailConfig, Qt::LeftButton);
        QCOMPARE(peer.messages().size(), 1);
        closeWindow();
        // Reopened after closing, so the widgets show what a new session shows of a stored
        // password.
        QVERIFY(showWindow());
        // Both the settings window and the e-mail test window are searched, every widget kind
        // shownTexts reads.
        for (const QWidget *w : {static_cast<QWidget *>(&win()), static_cast<QWidget *>(app->utilEmail.get())})
            for (const QString &text : shownTexts(*w)) QVERIFY2(!text.contains(kPassword), qPrintable(text));
        for (const QString &line : capturedLog) QVERIFY2(!line.contains(kPassword), qPrintable(line));
        // Every error message the program wrote to errlog is checked too.
        QSqlQuery q = db().exec("SELECT ErrNbr, ErrMsg FROM errlog");
        while (q.next()) QVERIFY(!q.value(1).toString().contains(kPassword));
    }

    // The tree per GridByUser and EnableMenuSecurity: every user shows the
    // forms and grids of the master layout.
    void gridTree_data()
    {
        QTest::addColumn<QString>("byUser");
        QTest::addColumn<QString>("menuSecurity");
        QTest::addColumn<QStringList>("users");
        // GridByUser False: only "<Master>" under "<Grids>". True: the master and the users named
        // in layout rows, upper-cased. -1 with menu security on: the users of umNames,
        // upper-cased, without the master.
        QTest::newRow("by grid") << "False" << "True" << QStringList{"<Master>"};
        QTest::newRow("by user") << "True" << "False" << QStringList{"<Master>", "ALICE", "O'BRIEN"};
        QTest::newRow("menu security") << "-1" << "True" << QStringList{"CAROL", "DAVE"};
    }
    void gridTree()
    {
        QFETCH(QString, byUser);
        QFETCH(QString, menuSecurity);
        QFETCH(QStringList, users);
        seedLayouts();
        // Two menu-security users in mixed case, to show the tree upper-cases them.
        db().exec("DELETE FROM umNames");
        db().exec("INSERT INTO umNames (umNamesName) VALUES ('carol')");
        db().exec("INSERT INTO umNames (umNamesName) VALUES ('Dave')");
        setSetting("GridByUser", byUser);
        setSetting("EnableMenuSecurity", menuSecurity);
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsGrids);
        QTreeWidget *tree = win().TreeView1;
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QString(byUser == "False" ? "<Grids>" : "<Users>"));
        QStringList shownUsers;
        // Every user node, ALICE's included though she has only one grid, lists the master's two
        // forms and three grids; lines.mid(1) skips the user's own line.
        for (int i = 0; i < root->childCount(); ++i) {
            shownUsers << root->child(i)->text(0);
            QStringList lines;
            treeLines(root->child(i), 0, lines);
            QCOMPARE(lines.mid(1), QStringList({"  Form_Lab1", "    DBGrid1", "    dbgTests", "  frmCustomer",
                                                "    dbgSources"}));
        }
        QCOMPARE(shownUsers, users);
        QVERIFY(root->isExpanded());
        if (const QTreeWidgetItem *master = findNode(*tree, {"<Master>", "Form_Lab1"})) QVERIFY(master->isExpanded());
        // Delete and Copy From Master stay disabled until a node that allows them is chosen.
        QVERIFY(!win().btnDelete->isEnabled());
        QVERIFY(!win().btnCopyFromMaster->isEnabled());
    }

    // A grid fills the list; unmarking the second of four shown columns gives
    // the others 0, 1, 2 and it -1 with DGShow 0; moving a line renumbers.
    void renumberColumns()
    {
        seedLayouts();
        setSetting("GridByUser", "True");
        setSetting("EnableMenuSecurity", "False");
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsGrids);
        chooseNode({"<Master>", "Form_Lab1", "DBGrid1"});
        QVERIFY(!win().btnDelete->isEnabled());
        QVERIFY(!win().btnCopyFromMaster->isEnabled());
        // Lines are ordered by DGColumn, so Source with -1 leads; "[X]" marks a shown column, "[ ]
        // " a hidden one.
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[ ] Source", "[X] LabNo", "[X] Customer_code",
                                                             "[X] Collect_date", "[X] TestType"}));
        doubleClickLine(2);
        QCOMPARE(win().lbGridColumns->item(2)->text(), QString("[ ] Customer_code"));
        // Rows in insertion order: LabNo keeps 0, Customer_code becomes 0 -1, Collect_date moves
        // from 2 to 1, TestType from 3 to 2, and Source stays 0 -1.
        QCOMPARE(layout({}, "DBGrid1"), QStringList({"LabNo 1 0", "Customer_code 0 -1", "Collect_date 1 1",
                                                     "Source 0 -1", "TestType 1 2"}));
        QCOMPARE(win().lbGridColumns->currentRow(), 2);

        // Down moves the selected line; past the end nothing moves.
        win().lbGridColumns->setCurrentRow(1);
        // LabNo swaps with the hidden Customer_code below it and the selection follows it to row
        // 2.
        QTest::mouseClick(win().btnDnGrid, Qt::LeftButton);
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[ ] Source", "[ ] Customer_code", "[X] LabNo",
                                                             "[X] Collect_date", "[X] TestType"}));
        QCOMPARE(win().lbGridColumns->currentRow(), 2);
        // Down on the last line and Up on the first leave the selection where it was.
        win().lbGridColumns->setCurrentRow(4);
        QTest::mouseClick(win().btnDnGrid, Qt::LeftButton);
        QCOMPARE(win().lbGridColumns->currentRow(), 4);
        win().lbGridColumns->setCurrentRow(0);
        QTest::mouseClick(win().btnUpGrid, Qt::LeftButton);
        QCOMPARE(win().lbGridColumns->currentRow(), 0);
        // Moving a shown line past a hidden one keeps the order of the shown lines (LabNo,
        // Collect_date, TestType), so their numbers stay 0, 1, 2.
        QCOMPARE(layout({}, "DBGrid1"), QStringList({"LabNo 1 0", "Customer_code 0 -1", "Collect_date 1 1",
                                                     "Source 0 -1", "TestType 1 2"}));
        // The copies of other users are untouched.
        QCOMPARE(layout("ALICE", "DBGrid1"), QStringList({"Lab # 1 0"}));
    }

    // Two columns of one title: the line's own row is written, not the first
    // of that title. A hidden row already at the number it gets is shown.
    void renumberWritesTheLinesRow()
    {
        db().exec("DELETE FROM ApplDG");
        addLayoutRow({}, "frmReports", "dbgInv", "Invoice_no", 1, 0, "Number");
        // Run_date is hidden yet stands at column 1, the same number as the shown Due_date; both
        // are titled "Date".
        addLayoutRow({}, "frmReports", "dbgInv", "Run_date", 0, 1, "Date");  // hidden, at 1 already
        addLayoutRow({}, "frmReports", "dbgInv", "Due_date", 1, 1, "Date");
        addLayoutRow({}, "frmReports", "dbgInv", "Total", 1, 2, "Total");
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsGrids);
        chooseNode({"<Master>", "frmReports", "dbgInv"});
        // Ordered by column: Number at 0, the hidden Date and the shown Date both at 1, Total at
        // 2.
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[X] Number", "[ ] Date", "[X] Date", "[X] Total"}));
        // Unmark the shown "Date" (the third line): the hidden one stays hidden.
        doubleClickLine(2);
        // Unmarking the shown Date gives it 0 -1; the hidden Date also gets -1, and Total moves
        // from 2 to 1.
        QCOMPARE(layout({}, "dbgInv"), QStringList({"Number 1 0", "Date 0 -1", "Date 0 -1", "Total 1 1"}));

        // Mark the hidden "Date" that stands at 1 already: it gets number 1 and is shown.
        db().exec("UPDATE ApplDG SET DGColumn = 1, DGShow = 0 WHERE DGField = 'Run_date'");
        db().exec("UPDATE ApplDG SET DGColumn = 2 WHERE DGField = 'Total'");
        chooseNode({"<Master>", "frmReports", "dbgInv"});
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[ ] Date", "[X] Number", "[ ] Date", "[X] Total"}));
        doubleClickLine(2);
        // Marking the third line shows Run_date at 1, while Due_date, the other "Date", is left
        // hidden at -1.
        QCOMPARE(layout({}, "dbgInv"), QStringList({"Number 1 0", "Date 1 1", "Date 0 -1", "Total 1 2"}));
    }

    // Delete User removes every row of the user whatever the case of its
    // stored name (a name with a quote among them); the master cannot be deleted.
    void deleteUser()
    {
        seedLayouts();
        // A second row of the same user in lower case; both match upper(DGUserName) = 'O''BRIEN'.
        addLayoutRow("o'brien", "Form_Lab1", "DBGrid1", "LabNo", 1, 0, "Lab");
        setSetting("GridByUser", "True");
        setSetting("EnableMenuSecurity", "False");
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsGrids);
        chooseNode({"<Master>"});
        QVERIFY(!win().btnDelete->isEnabled());
        chooseNode({"O'BRIEN"});
        QVERIFY(win().btnDelete->isEnabled());
        // Answering No leaves both rows; the question names the user as the tree shows it.
        user->answer(ui::Seam::Button::No);
        QTest::mouseClick(win().btnDelete, Qt::LeftButton);
        QCOMPARE(user->lastText(), QString("Press \"Yes\" to permanently delete O'BRIEN"));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ApplDG WHERE upper(DGUserName) = 'O''BRIEN'").toInt(), 2);
        user->answer(ui::Seam::Button::Yes);
        // Yes removes the rows of every casing, leaves ALICE's row and takes the node out of the
        // tree.
        QTest::mouseClick(win().btnDelete, Qt::LeftButton);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ApplDG WHERE upper(DGUserName) = 'O''BRIEN'").toInt(), 0);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ApplDG WHERE DGUserName = 'ALICE'").toInt(), 1);
        QVERIFY(!findNode(*win().TreeView1, {"O'BRIEN"}));
        QVERIFY(findNode(*win().TreeView1, {"ALICE"}));
    }

    // Copy From Master replaces the user's rows of the window with copies of
    // the master's shown rows; when the copy fails the old rows stay.
    void copyFromMaster()
    {
        seedLayouts();
        setSetting("GridByUser", "True");
        setSetting("EnableMenuSecurity", "False");
        // A failing copy: the database refuses a user's new row.
        if (db().isPostgres()) {
            db().exec("CREATE FUNCTION refuse_copy() RETURNS trigger AS $$ BEGIN "
                      "RAISE EXCEPTION 'copy refused'; END $$ LANGUAGE plpgsql");
            db().exec("CREATE TRIGGER refuse_copy BEFORE INSERT ON ApplDG FOR EACH ROW "
                      "WHEN (NEW.DGUserName IS NOT NULL) EXECUTE FUNCTION refuse_copy()");
        } else {
            db().exec("CREATE TRIGGER refuse_copy BEFORE INSERT ON ApplDG WHEN NEW.DGUserName IS NOT NULL "
                      "BEGIN SELECT RAISE(ABORT, 'copy refused'); END");
        }
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsGrids);
        chooseNode({"ALICE", "Form_Lab1", "DBGrid1"});
        QVERIFY(win().btnCopyFromMaster->isEnabled());
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[X] Lab #"}));
        QTest::mouseClick(win().btnCopyFromMaster, Qt::LeftButton);
        // One message, carrying the database's error text; ALICE's row and the list are as before
        // the click.
        QCOMPARE(user->shown().size(), 1);
        QVERIFY2(user->lastText().contains("copy refused"), qPrintable(user->lastText()));
        QCOMPARE(layout("ALICE", "DBGrid1"), QStringList({"Lab # 1 0"}));
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[X] Lab #"}));

        // Dropping the trigger (and on PostgreSQL its function) lets the second copy through.
        db().exec(db().isPostgres() ? "DROP TRIGGER refuse_copy ON ApplDG" : "DROP TRIGGER refuse_copy");
        if (db().isPostgres()) db().exec("DROP FUNCTION refuse_copy()");
        QTest::mouseClick(win().btnCopyFromMaster, Qt::LeftButton);
        // Still one message: the successful copy shows none.
        QCOMPARE(user->shown().size(), 1);
        // Only the master's shown columns were copied, so the hidden Source is not in the list.
        QCOMPARE(itemsOf(*win().lbGridColumns), QStringList({"[X] LabNo", "[X] Customer_code", "[X] Collect_date",
                                                             "[X] TestType"}));
        // The copy covers the whole window: both master rows of Form_Lab1's dbgTests came along.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ApplDG WHERE DGUserName = 'ALICE' AND DGGrid = 'dbgTests'").toInt(), 2);
        // O'Brien's rows of another window are untouched.
        QCOMPARE(layout("O'Brien", "dbgSources"), QStringList({"Source 1 0"}));
    }

    // Next Number: a raise and an equal value are stored; a lower one, an
    // empty, negative or non-numeric text is refused with a message naming the
    // counter and its value. The grid edits no names.
    void nextNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("message");
        // From 1200: 5000 and 1200 are stored; 1199 is below the counter; empty, "-5" and "12a"
        // are no whole number from 0 up.
        QTest::newRow("raise") << "5000" << qint64(5000) << QString();
        QTest::newRow("equal") << "1200" << qint64(1200) << QString();
        QTest::newRow("lower") << "1199" << qint64(1200)
                               << "Next Number of counter InvoiceNo cannot be set to 1199: the counter stands at 1200, "
                                  "and every number below it was handed out. It stays 1200.";
        QTest::newRow("empty") << "" << qint64(1200)
                               << "Next Number of counter InvoiceNo must be a whole number from 0 up; it stays 1200.";
        QTest::newRow("negative") << "-5" << qint64(1200)
                                  << "Next Number of counter InvoiceNo must be a whole number from 0 up; it stays 1200.";
        QTest::newRow("text") << "12a" << qint64(1200)
                              << "Next Number of counter InvoiceNo must be a whole number from 0 up; it stays 1200.";
    }
    void nextNumber()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        QFETCH(QString, message);
        // Every row starts at 1200 so the messages can name that value.
        db().exec("UPDATE Key SET KeyNextNumber = 1200 WHERE KeyFieldName = 'InvoiceNo'");
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsKeys);
        // The counter grid edits nothing in place; Next Number is changed only through its edit.
        QCOMPARE(win().dbgKeys->editTriggers(), QAbstractItemView::NoEditTriggers);
        chooseCounter("InvoiceNo");
        QCOMPARE(win().dbeKeyNextNumber->text(), QString("1200"));
        typeNextNumber(typed);
        QTest::keyClick(win().dbeKeyNextNumber, Qt::Key_Return);
        QCOMPARE(counter("InvoiceNo"), stored);
        // Exactly one message for a refused value, none for a stored one.
        QCOMPARE(user->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // After a refusal the edit shows the stored value again.
        QCOMPARE(win().dbeKeyNextNumber->text(), QString::number(stored));
        closeWindow();
        // Closing writes nothing further.
        QCOMPARE(counter("InvoiceNo"), stored);
    }

    // A value typed and held while four programs take numbers: they never
    // wait for it (no KEY5035), no number is handed out twice, and a value
    // the counter passed meanwhile is refused.
    void nextNumberWhileOthersTakeNumbers_data()
    {
        QTest::addColumn<qint64>("above");
        QTest::addColumn<bool>("accepted");
        // Typed value 1000 + above: 101000 stays above what four probes of 40 reach (1160); 1005
        // is passed by them.
        QTest::newRow("stays above") << qint64(100000) << true;
        QTest::newRow("overtaken") << qint64(5) << false;
    }
    void nextNumberWhileOthersTakeNumbers()
    {
        QFETCH(qint64, above);
        QFETCH(bool, accepted);
        // Set to 1000 when the counter exists, made with KeyID 90 when it does not.
        db().exec("UPDATE Key SET KeyNextNumber = 1000 WHERE KeyFieldName = 'PrintBatch'");
        if (db().scalar("SELECT COUNT(*) FROM Key WHERE KeyFieldName = 'PrintBatch'").toInt() == 0)
            db().exec("INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber) VALUES (90, 'PrintBatch', 1000)");
        QVERIFY(showWindow());
        win().PageControl1->setCurrentWidget(win().tsKeys);
        chooseCounter("PrintBatch");
        const qint64 value = 1000 + above;
        // Typed but not committed: the value is held in the edit while the probes run.
        typeNextNumber(QString::number(value));

        constexpr int kEach = 40;
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each probe gets the data setting, the counter name and how many numbers to take.
            p->start(QStringLiteral(NEXTKEY_PROBE),
                     {app->testDb().dataSetting(), QStringLiteral("PrintBatch"), QString::number(kEach)});
            QVERIFY(p->waitForStarted(60000));
            probes.push_back(std::move(p));
        }
        // Each probe prints "ready" once set up; waiting for all four lets "go" release them
        // together.
        for (auto &p : probes) {
            while (!p->canReadLine()) QVERIFY(p->waitForReadyRead(120000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        for (auto &p : probes) {
            p->write("go\n");
            // Closing stdin after "go" ends what each probe reads.
            p->closeWriteChannel();
        }
        if (accepted) {
            // Written while they take numbers, once some were taken.
            QTRY_VERIFY_WITH_TIMEOUT(counter("PrintBatch") > 1010, 120000);
            QTest::keyClick(win().dbeKeyNextNumber, Qt::Key_Return);
        }
        std::vector<qint64> numbers;
        for (auto &p : probes) {
            QVERIFY(p->waitForFinished(180000));
            const QByteArray err = p->readAllStandardError();
            // Standard error must not contain KEY5035, and every probe must exit with 0.
            QVERIFY2(!err.contains("KEY5035"), err.constData());
            QCOMPARE(p->exitCode(), 0);
            // Each non-blank output line is one number handed out.
            for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
                if (!line.trimmed().isEmpty()) numbers.push_back(line.trimmed().toLongLong());
        }
        // 4 × 40 = 160 numbers, all different, none of them 0.
        QCOMPARE(int(numbers.size()), 4 * kEach);
        QCOMPARE(int(std::set<qint64>(numbers.begin(), numbers.end()).size()), 4 * kEach);
        QVERIFY(std::find(numbers.begin(), numbers.end(), 0) == numbers.end());
        if (accepted) {
            QVERIFY(user->texts().isEmpty());
            // Numbers after the jump start at the typed value.
            for (qint64 n : numbers) QVERIFY(n < 1000 + 4 * kEach || n >= value);
            QVERIFY(counter("PrintBatch") >= value);
        } else {
            // Committed only after all probes finished: the counter stands at 1160, above the
            // typed 1005, so the value is refused and the message names both.
            QTest::keyClick(win().dbeKeyNextNumber, Qt::Key_Return);
            QCOMPARE(counter("PrintBatch"), qint64(1000 + 4 * kEach));
            QCOMPARE(user->texts(),
                     QStringList{QStringLiteral("Next Number of counter PrintBatch cannot be set to %1: the counter "
                                                "stands at %2, and every number below it was handed out. It stays %2.")
                                     .arg(value)
                                     .arg(1000 + 4 * kEach)});
        }
    }

    // Pictures of Company Info and Grid Display with a laboratory's data, on
    // a screen of 1366x768.
    void pictures()
    {
        // Skipped unless VELMORA_SHOT_DIR names a folder for the pictures.
        const QString shots = qEnvironmentVariable("VELMORA_SHOT_DIR");
        if (shots.isEmpty()) QSKIP("VELMORA_SHOT_DIR not set");
        db().exec("UPDATE Owner SET OwnerBusName = 'Riverside Water Lab', OwnerAddress = '120 Mill Road\nSuite 4', "
                  "OwnerCity = 'Salem', OwnerStateCode = 'OR', OwnerPostalCode = '97301', OwnerPhone = '503-555-0142', "
                  "OwnerFax = '503-555-0143', OwnerEmail = 'reports@riverside-lab.test', "
                  "OwnerWebPage = 'www.riverside-lab.test', OwnerContactPerson = 'Dana Reyes', OwnerBCCeMail = TRUE, "
                  "OwnerDisplayAddress = 'Riverside Water Lab\n120 Mill Road\nSuite 4\nSalem, OR  97301', "
                  "OwnerEmailAccount = 'reports', OwnerSMTPServer = 'smtp.riverside-lab.test:587', "
                  "OwnerZRowUpdateCnt = 2");
        // A sealed stored password, so Company Info shows status "stored" without the password
        // itself.
        SaveOwnerEmailPassword(db(), kPassword, app->utilEmail->sender().keyFile);
        seedLayouts();
        setSetting("GridByUser", "True");
        setSetting("EnableMenuSecurity", "False");
        // 1000x600 fits the 1366x768 screen main sets up.
        win().resize(1000, 600);
        QVERIFY(showWindow());
        QVERIFY(win().grab().save(shots + "/company-info.png"));
        win().PageControl1->setCurrentWidget(win().tsGrids);
        chooseNode({"<Master>", "Form_Lab1", "DBGrid1"});
        QVERIFY(win().grab().save(shots + "/grid-display.png"));
        win().PageControl1->setCurrentWidget(win().tsKeys);
        // A third picture, of Key Control with InvoiceNo chosen.
        chooseCounter("InvoiceNo");
        QVERIFY(win().grab().save(shots + "/key-control.png"));
    }
};

// The platform must be set before QApplication exists, so main writes a screen description, points
// the offscreen platform at it and only then makes the application and runs the tests.
int main(int argc, char **argv)
{
    // Runs before anything is made.
    testsupport::requireEngineOrSkip();
    // The office monitor's screen, 1366x768, for the pictures.
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("screen.json"));
    {
        QFile f(file);
        // Without the screen file the run ends with exit code 1.
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": 1366, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    // The offscreen platform reads its screens from the file written above.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
    QApplication app(argc, argv);
    TestSettingsTabs tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_settingstabs.moc"
