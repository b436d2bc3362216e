// The settings window's Settings page and services, on both engines: tabs per
// group, editors per kind with their geometry, saving on leave and on click,
// the insert dialog, GetList/SaveList/BusAddress, and the one-row layout.
#include "core/dmXAppl.h"
#include "core/ktApplCtrl.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/SchemaScript.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/TestDb.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>

using namespace data;

namespace {

// One Appl row as seeded. A null group (a default QString) is stored as SQL NULL by addSetting,
// while "" stays an empty string; asString and memo may be null QVariants.
struct Setting {
    QString name, description, group;
    int seq;
    QString type;
    QVariant asString, memo;
};

// This description is wide enough (initTestCase checks it) that its label has to wrap on the
// Billing tab.
const QString kLong = QStringLiteral(
    "Number of days after the invoice date before interest is charged on the open balance");

// A laboratory's settings as they might stand.
const QList<Setting> kRealistic = {
    {"LabPrefixPattern", "Lab Prefix Pattern", "Labs", 1, "String", "yyyymmdd", {}},
    {"LabNumberLength", "Lab Number Length", "Labs", 2, "Integer", "3", {}},
    {"AutoLabNumber", "Auto Lab Number", "Labs", 3, "Boolean", "True", {}},
    {"DatePattern", "Date Pattern", "Labs", 4, "String", "mm/dd/yyyy", {}},
    {"TimeFormat", "Time Format", "Labs", 5, "String", "hh:nn", {}},
    {"NitrateDefault", "", "Labs", 6, "Character", "<0.5", {}},
    {"RequiredFieldsLab", "Required Fields Lab", "Labs", 7, "Memo", {},
     "Customer_code\r\nCollect_date\r\nSource\r\nTestType\r\nCollected_by\r\n"},
    {"DefaultValuesNewLab", "Default Values New Lab", "Labs", 8, "Memo", {}, "Billing_type=EOM\r\nReport_nox=1\r\n"},
    {"LabGridColor", "Lab Grid Color", "Labs", 9, "Color", "clInfoBk", {}},
    {"ChemReportTitle", "Chemistry Report Title", "Reports", 1, "StringIns", "Water Analysis for",
     "Customer\r\nLabNo\r\nDate_received\r\nSource\r\n"},
    {"MicroPrinter", "Micro Printer", "Reports", 2, "String", "HP LaserJet 4250", {}},
    {"MicroReportPrintFirst", "Micro Report Print First", "Reports", 3, "Boolean", "-1", {}},
    {"Micro1Footer1", "Micro1 Full - Footer 1", "Reports", 4, "Memo", {},
     "Analyses performed per Standard Methods, 22nd ed.\r\n"},
    {"EmailSubject", "Email Subject", "Email", 1, "String", "Your water test results", {}},
    {"EmailBody", "Email Body", "Email", 2, "Memo", {}, "Attached is your report.\r\nThank you.\r\n"},
    {"InterestRate", "Interest Rate", "Billing", 1, "Currency", "1.5", {}},
    {"InterestGraceDays", kLong, "Billing", 2, "Integer", "30", {}},
    {"StatementDate", "Statement Date", "Billing", 3, "Date", "01/31/2027", {}},
    {"PrintStatements", "Print Statements", "Billing", 4, "Boolean", "False", {}},
    {"NoGroupSetting", "No Group", {}, 1, "String", "hidden", {}},
    {"EmptyGroupSetting", "Empty Group", "", 1, "String", "hidden", {}},
};

// Returns the item texts in list order.
QStringList itemsOf(const QListWidget &lb)
{
    QStringList lines;
    for (int i = 0; i < lb.count(); ++i) lines << lb.item(i)->text();
    return lines;
}

// Returns the tab texts in display order; selectTab uses them to find a group's index.
QStringList tabsOf(const QTabBar &bar)
{
    QStringList tabs;
    for (int i = 0; i < bar.count(); ++i) tabs << bar.tabText(i);
    return tabs;
}

}  // namespace

class TestApplCtrl : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> t;
    // appl must outlive win, because the window is built on appl's raw pointer.
    std::unique_ptr<TdmXAppl> appl;
    std::unique_ptr<TfrmApplCtrl> win;
    std::unique_ptr<TfrmInsertDialog> insertDialog;
    // Records every message and modal dialog the code shows, and answers each as scripted; the
    // tests check shown() and texts().
    std::unique_ptr<ui::ScriptedSeam> user;

    Db &db() { return t->db(); }

    void addSetting(const Setting &s)
    {
        db().exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, "
                                 "ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplControlMemo) "
                                 "VALUES (:n, :d, :g, :q, :t, :v, :m)"),
                  {{"n", s.name}, {"d", s.description}, {"g", s.group.isNull() ? QVariant() : QVariant(s.group)},
                   {"q", s.seq}, {"t", s.type}, {"v", s.asString}, {"m", s.memo}});
    }

    void seed(const QList<Setting> &settings)
    {
        // Appl is emptied first so that only the listed settings exist.
        db().exec(QStringLiteral("DELETE FROM Appl"));
        for (const Setting &s : settings) addSetting(s);
    }

    QVariant column(const QString &name, const QString &col)
    {
        // col is pasted into the SQL text; only the setting's name is a bound parameter.
        return db().scalar(QStringLiteral("SELECT %1 FROM Appl WHERE ApplControlName = :n").arg(col), {{"n", name}});
    }

    void makeWindow()
    {
        appl = std::make_unique<TdmXAppl>(db());
        win = std::make_unique<TfrmApplCtrl>(appl.get());
        insertDialog = std::make_unique<TfrmInsertDialog>();
        // The window's insert button works through the global frmInsertDialog, so the global is
        // pointed at this test's dialog.
        frmInsertDialog = insertDialog.get();
    }

    // Shows the window (which fills the Settings page) and waits until it can take the focus.
    bool showWindow()
    {
        win->show();
        // Showing the window builds the Settings page, and every editor lookup depends on that
        // having happened.
        return QTest::qWaitForWindowActive(win.get());
    }

    void selectTab(const QString &group)
    {
        const int i = tabsOf(*win->TabControl1).indexOf(group);
        // QVERIFY2 returns only from this helper: a missing tab fails the test, but the caller's
        // remaining lines still run.
        QVERIFY2(i >= 0, qPrintable(group));
        win->TabControl1->setCurrentIndex(i);
    }

    template <class W>
    W *editor(const QString &name) const
    {
        // Editors are found by their "hint" property. Labels carry the same hint, so they are
        // skipped, which matters when W is QWidget.
        for (W *w : win->pnlItemsContent->findChildren<W *>(Qt::FindDirectChildrenOnly))
            if (w->property("hint").toString() == name && !qobject_cast<QLabel *>(w)) return w;
        return nullptr;
    }

    QLabel *label(const QString &name) const
    {
        for (QLabel *l : win->pnlItemsContent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->property("hint").toString() == name) return l;
        return nullptr;
    }

    // Uses the window's own NewTextWidth with the panel's font, so expected widths follow the same
    // measure.
    int textWidth(const QString &text) const { return TfrmApplCtrl::NewTextWidth(win->pnlItemsContent->font(), text); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabsPerGroup();
    void editorsPerKind_data();
    void editorsPerKind();
    void geometry();
    void longDescriptionWraps();
    void emptyDescriptionIsStored();
    void savedOnLeave_data();
    void savedOnLeave();
    void booleanSavedOnClick();
    void notABoolean_data();
    void notABoolean();
    void memoSavedThroughSaveList();
    void tabChangeSavesPendingEditor();
    void closeSavesAndUnfilters();
    void groupFilterTakesAnyText();
    void insertCode_data();
    void insertCode();
    void getList_data();
    void getList();
    void saveList();
    void saveListMissingName();
    void busAddress_data();
    void busAddress();
    void newTextWidth();
    void oneRowLayout();
    void negBalance();
    void screenshot();

    // Another desk on the same database.
    void anotherDesksSettingsShow();
    void typedOverAnotherDesksChangeIsRefused();
    void refusedTypingStaysOnScreen_data();
    void refusedTypingStaysOnScreen();
    void listServicesReadWhatAnotherDeskSaved();
};

void TestApplCtrl::initTestCase()
{
    // kLong must be more than 300 pixels wide in the default font; otherwise longDescriptionWraps
    // would not see a wrapped label.
    QVERIFY(QFontMetrics(QFont()).horizontalAdvance(kLong) > 300);
}

void TestApplCtrl::init()
{
    // Every test gets a fresh database, a fresh scripted user, the realistic settings and a new
    // window.
    t = std::make_unique<testsupport::TestDb>();
    user = std::make_unique<ui::ScriptedSeam>();
    seed(kRealistic);
    makeWindow();
}

void TestApplCtrl::cleanup()
{
    // Teardown order: first the window, then the global dialog pointer before its dialog, then
    // appl, the scripted user, and the database last.
    win.reset();
    frmInsertDialog = nullptr;
    insertDialog.reset();
    appl.reset();
    user.reset();
    t.reset();
}

void TestApplCtrl::tabsPerGroup()
{
    QVERIFY(showWindow());
    QCOMPARE(win->windowTitle(), QStringLiteral("Application Setup and Control"));
    // NewStyle is the grouped layout with one tab per group; oneRowLayout checks the other layout.
    QVERIFY(win->NewStyle);
    // Group Default: the Grid Display page's settings, created when the window shows.
    QCOMPARE(tabsOf(*win->TabControl1), (QStringList{"Billing", "Default", "Email", "Labs", "Reports"}));
    // Billing, first in order, is current after showing, so only its editors exist.
    QCOMPARE(win->TabControl1->currentIndex(), 0);
    QVERIFY(editor<QLineEdit>("InterestRate"));
    QVERIFY(!editor<QLineEdit>("LabPrefixPattern"));
    selectTab("Labs");
    QVERIFY(editor<QLineEdit>("LabPrefixPattern"));
    QVERIFY(!editor<QLineEdit>("InterestRate"));
    // settings without a group are on no tab
    for (const QString &g : tabsOf(*win->TabControl1)) {
        selectTab(g);
        QVERIFY(!editor<QLineEdit>("NoGroupSetting"));
        QVERIFY(!editor<QLineEdit>("EmptyGroupSetting"));
    }
    // In this layout the one-row list and its group box stay hidden, and showing the window leaves
    // the settings table unfiltered.
    QVERIFY(win->lbSettings->isHidden());
    QVERIFY(win->gbSettings->isHidden());
    QVERIFY(!appl->tblAppl_->filtered());
}

void TestApplCtrl::editorsPerKind_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");  // empty: label only
    QTest::addColumn<QString>("shown");      // text, "checked"/"unchecked", or memo lines

    // An editor's object name is the setting name with a prefix per editor kind: e for line edits,
    // cb for check boxes, m for memos.
    QTest::newRow("STRING") << "Labs" << "LabPrefixPattern" << "eLabPrefixPattern" << "QLineEdit" << "yyyymmdd";
    QTest::newRow("INTEGER") << "Labs" << "LabNumberLength" << "eLabNumberLength" << "QLineEdit" << "3";
    QTest::newRow("CHARACTER") << "Labs" << "NitrateDefault" << "eNitrateDefault" << "QLineEdit" << "<0.5";
    QTest::newRow("CURRENCY") << "Billing" << "InterestRate" << "eInterestRate" << "QLineEdit" << "1.5";
    QTest::newRow("DATE") << "Billing" << "StatementDate" << "eStatementDate" << "QLineEdit" << "01/31/2027";
    QTest::newRow("STRINGINS") << "Reports" << "ChemReportTitle" << "eChemReportTitle" << "QLineEdit"
                               << "Water Analysis for";
    // Both True and -1 show as checked; False shows as unchecked.
    QTest::newRow("BOOLEAN True") << "Labs" << "AutoLabNumber" << "cbAutoLabNumber" << "QCheckBox" << "checked";
    QTest::newRow("BOOLEAN -1") << "Reports" << "MicroReportPrintFirst" << "cbMicroReportPrintFirst" << "QCheckBox"
                                << "checked";
    QTest::newRow("BOOLEAN False") << "Billing" << "PrintStatements" << "cbPrintStatements" << "QCheckBox"
                                   << "unchecked";
    // The memo's CRLF lines show with plain line feeds and without a trailing empty line.
    QTest::newRow("MEMO") << "Email" << "EmailBody" << "mEmailBody" << "QPlainTextEdit"
                          << "Attached is your report.\nThank you.";
    // A Color setting gets a label on this page but no editor.
    QTest::newRow("COLOR") << "Labs" << "LabGridColor" << "" << "" << "";
}

void TestApplCtrl::editorsPerKind()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(QString, shown);

    QVERIFY(showWindow());
    selectTab(group);
    QVERIFY(label(name));
    QWidget *w = editor<QWidget>(name);
    if (className.isEmpty()) {
        QVERIFY(!w);  // the label only
        return;
    }
    QVERIFY(w);
    QCOMPARE(w->objectName(), objectName);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    if (auto *e = qobject_cast<QLineEdit *>(w)) QCOMPARE(e->text(), shown);
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        QCOMPARE(c->isChecked(), shown == QLatin1String("checked"));
        QCOMPARE(c->text(), label(name)->text());  // captioned with the description
    }
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) QCOMPARE(m->toPlainText(), shown);

    // the "..." button only for STRINGINS
    QPushButton *dots = editor<QPushButton>(name);
    // ChemReportTitle is the seed's only STRINGINS setting; its button is named m plus the setting
    // name.
    QCOMPARE(dots != nullptr, name == QLatin1String("ChemReportTitle"));
    if (dots) {
        QCOMPARE(dots->objectName(), QStringLiteral("m") + name);
        QCOMPARE(dots->text(), QStringLiteral("..."));
        // geometry().right() is x + width - 1, so the +1 gives the edit's outer edge, and the
        // button starts 15 pixels after it.
        QCOMPARE(dots->x(), w->geometry().right() + 1 + 15);
    }
}

void TestApplCtrl::geometry()
{
    // These settings form a group of their own, so the layout of exactly these nine can be
    // checked.
    const QList<Setting> display = {
        {"TitleText", "Title", "Display", 1, "String", "yyyymmdd", {}},
        {"TitleSize", "Size", "Display", 2, "Integer", "3", {}},
        {"ShowLogo", "Show Logo", "Display", 3, "Boolean", "True", {}},
        {"Note", "Note", "Display", 4, "String", "", {}},
        {"TimeFormat2", "Time", "Display", 5, "String", "hh:nn", {}},
        {"Units", "Units", "Display", 6, "Character", "mg/L", {}},
        {"FooterLines", "Footer", "Display", 7, "Memo", {}, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n"},
        {"HeaderLines", "Header", "Display", 8, "Memo", {}, "one\r\ntwo\r\n"},
        {"GridColor", "Grid Color", "Display", 9, "Color", "clInfoBk", {}},
    };
    for (const Setting &s : display) addSetting(s);
    QVERIFY(showWindow());
    selectTab("Display");
    const int panelWidth = win->pnlItems->viewport()->width();
    QCOMPARE(win->pnlItemsContent->width(), panelWidth);
    int widest = 0;
    for (const Setting &s : display) widest = qMax(widest, textWidth(s.description));
    // The editors start at the widest description plus 40. While that stays under 180, no label in
    // this group wraps.
    const int left = widest + 40;
    QVERIFY(left < 180);
    QCOMPARE(win->CalcLeftMargin(), left);

    // One label's height is the unit by which memos and wrapped labels push later rows down.
    const int h = label("TitleText")->height();
    // 25 down, 20 apart; a memo takes 3 label heights more
    const QList<QPair<QString, int>> tops = {
        {"TitleText", 25}, {"TitleSize", 45}, {"ShowLogo", 65},
        {"Note", 85},      {"TimeFormat2", 105},     {"Units", 125},
        {"FooterLines", 145}, {"HeaderLines", 165 + 3 * h}, {"GridColor", 185 + 6 * h},
    };
    // Example: FooterLines sits at 145, so the next row is at 165 + 3h; HeaderLines adds another
    // 3h, which puts GridColor at 185 + 6h.
    for (const auto &[name, top] : tops) {
        QLabel *l = label(name);
        QVERIFY2(l, qPrintable(name));
        QCOMPARE(l->y(), top);
        QCOMPARE(l->x() + l->width(), left - 15);  // right-aligned, 15 before the editors
        QCOMPARE(l->width(), textWidth(l->text()));
        QVERIFY(!l->wordWrap());
        if (QWidget *w = editor<QWidget>(name)) {
            QCOMPARE(w->pos(), QPoint(left, top));
        }
    }
    // Label object names count the settings, so the ninth one here is lbl9.
    QCOMPARE(label("GridColor")->objectName(), QStringLiteral("lbl9"));

    // widths per kind
    QCOMPARE(editor<QLineEdit>("TitleText")->width(), textWidth("yyyymmdd") + 25);
    // An empty value leaves only the 25 pixels that every line edit gets beyond its text.
    QCOMPARE(editor<QLineEdit>("Note")->width(), 25);
    QCOMPARE(editor<QCheckBox>("ShowLogo")->width(), textWidth("Show Logo") + 50);
    QPlainTextEdit *memo = editor<QPlainTextEdit>("FooterLines");
    // A memo spans the panel less the margin and 30 more, and is four label heights tall. The
    // five-line footer gets a scroll bar; the two-line header does not.
    QCOMPARE(memo->width(), panelWidth - left - 30);
    QCOMPARE(memo->height(), 4 * h);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);  // 5 lines
    QCOMPARE(editor<QPlainTextEdit>("HeaderLines")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // a long value is cut at the panel's width less 50
    const QString longValue(250, QLatin1Char('x'));
    // 250 x's need more room than is available, so the expected width is the cap rather than text
    // + 25.
    QVERIFY(textWidth(longValue) + 25 > panelWidth - left - 50);
    db().exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = :v WHERE ApplControlName = 'TimeFormat2'"),
              {{"v", longValue}});
    // The row was changed behind the window, so the table is refreshed and ChangeTab rebuilds the
    // tab before measuring.
    appl->tblAppl_->refresh();
    win->ChangeTab();
    QCOMPARE(editor<QLineEdit>("TimeFormat2")->width(), panelWidth - left - 50);
}

void TestApplCtrl::longDescriptionWraps()
{
    QVERIFY(showWindow());
    selectTab("Billing");
    // CalcLeftMargin still reports the full width plus 40, while the layout places the editors at
    // 180.
    QCOMPARE(win->CalcLeftMargin(), textWidth(kLong) + 40);
    const int left = 180;
    QLabel *wrapped = label("InterestGraceDays");
    const int h = label("InterestRate")->height();
    QVERIFY(wrapped->wordWrap());
    // The wrapped label starts at x 5 and 5 pixels above its row, spans left - 15 pixels, and is
    // two label heights tall.
    QCOMPARE(wrapped->geometry(), QRect(5, 45 - 5, left - 15, 2 * h));
    QCOMPARE(editor<QLineEdit>("InterestGraceDays")->pos(), QPoint(left, 45));
    // the labels that fit end 15 before the editors
    QLabel *fits = label("InterestRate");
    QVERIFY(!fits->wordWrap());
    QCOMPARE(fits->x() + fits->width(), left - 15);
    QCOMPARE(editor<QLineEdit>("InterestRate")->pos(), QPoint(left, 25));
    // the items after a wrapped label move down by one label height
    QCOMPARE(editor<QLineEdit>("StatementDate")->pos(), QPoint(left, 65 + h));
    QCOMPARE(editor<QCheckBox>("PrintStatements")->pos(), QPoint(left, 85 + h));
}

void TestApplCtrl::emptyDescriptionIsStored()
{
    addSetting({"CertLabNbr", "", "Labs", 10, "String", "WA-123", {}});
    QVERIFY(showWindow());
    selectTab("Labs");
    // An empty description shows as the name split before its capitals, and that text is written
    // back into the row.
    QCOMPARE(label("CertLabNbr")->text(), QStringLiteral("Cert Lab Nbr"));
    QCOMPARE(column("CertLabNbr", "ApplControlDescription").toString(), QStringLiteral("Cert Lab Nbr"));
    QCOMPARE(label("NitrateDefault")->text(), QStringLiteral("Nitrate Default"));
    QCOMPARE(column("NitrateDefault", "ApplControlDescription").toString(), QStringLiteral("Nitrate Default"));
}

void TestApplCtrl::savedOnLeave_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");

    QTest::newRow("STRING") << "Labs" << "DatePattern" << "mm/dd/yy";
    // INTEGER and DATE settings accept any text: nothing checks the value when it is saved.
    QTest::newRow("INTEGER takes any text") << "Labs" << "LabNumberLength" << "four";
    QTest::newRow("DATE takes any text") << "Billing" << "StatementDate" << "13/45/2027";
    QTest::newRow("CURRENCY") << "Billing" << "InterestRate" << "1.75";
    // Emptying a value saves the empty text.
    QTest::newRow("emptied") << "Reports" << "MicroPrinter" << "";
}

void TestApplCtrl::savedOnLeave()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QString, typed);

    QVERIFY(showWindow());
    selectTab(group);
    QLineEdit *e = editor<QLineEdit>(name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, typed);
    QVERIFY(column(name, "ApplControlAsString").toString() != typed);  // not before leaving
    // Moving the focus to the panel is what triggers the save.
    win->pnlItems->setFocus();
    QCOMPARE(column(name, "ApplControlAsString").toString(), typed);
    QCOMPARE(appl->ApplVar(name), typed);
    // currentTarget keeps pointing at the edit after it has been saved.
    QCOMPARE(win->currentTarget.data(), e);
    QVERIFY(user->shown().isEmpty());
}

void TestApplCtrl::booleanSavedOnClick()
{
    QVERIFY(showWindow());
    selectTab("Billing");
    QCheckBox *c = editor<QCheckBox>("PrintStatements");
    QVERIFY(!c->isChecked());
    QTest::mouseClick(c, Qt::LeftButton);
    // Checked stores -1 and unchecked stores 0; ApplVarWithDefaultB reads these back as true and
    // false.
    QCOMPARE(column("PrintStatements", "ApplControlAsString").toString(), QStringLiteral("-1"));
    QVERIFY(appl->ApplVarWithDefaultB("PrintStatements", false));
    QTest::mouseClick(c, Qt::LeftButton);
    QCOMPARE(column("PrintStatements", "ApplControlAsString").toString(), QStringLiteral("0"));
    QVERIFY(!appl->ApplVarWithDefaultB("PrintStatements", true));
}

void TestApplCtrl::notABoolean_data()
{
    QTest::addColumn<QVariant>("stored");
    // A word, an empty string and NULL all count as "not a boolean".
    QTest::newRow("a word") << QVariant("maybe");
    QTest::newRow("empty") << QVariant("");
    QTest::newRow("null") << QVariant();
}

// The rest of the tab is still built, so the value can be mended here.
void TestApplCtrl::notABoolean()
{
    QFETCH(QVariant, stored);
    db().exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = :v WHERE ApplControlName = 'AutoLabNumber'"),
              {{"v", stored}});
    QVERIFY(showWindow());
    selectTab("Labs");
    QCheckBox *c = editor<QCheckBox>("AutoLabNumber");
    QVERIFY(c);
    QVERIFY(!c->isChecked());
    // The box is marked invalid and its tooltip says why, but no message is shown to the operator.
    QVERIFY(c->property("invalidValue").toBool());
    QVERIFY(c->toolTip().contains(QLatin1String("not a valid boolean value")));
    // the items after it are drawn
    QVERIFY(editor<QLineEdit>("DatePattern"));
    QVERIFY(editor<QPlainTextEdit>("DefaultValuesNewLab"));
    QVERIFY(label("LabGridColor"));
    QVERIFY(user->shown().isEmpty());

    QTest::mouseClick(c, Qt::LeftButton);
    // A click stores a proper -1 and removes the invalid mark.
    QCOMPARE(column("AutoLabNumber", "ApplControlAsString").toString(), QStringLiteral("-1"));
    QVERIFY(!c->property("invalidValue").toBool());
    QVERIFY(c->toolTip().isEmpty());
}

void TestApplCtrl::memoSavedThroughSaveList()
{
    QVERIFY(showWindow());
    selectTab("Email");
    QPlainTextEdit *m = editor<QPlainTextEdit>("EmailBody");
    m->setFocus();
    m->selectAll();
    // selectAll followed by typing replaces the memo, and the two Returns make two lines.
    QTest::keyClicks(m, QStringLiteral("Dear customer,"));
    QTest::keyClick(m, Qt::Key_Return);
    QTest::keyClicks(m, QStringLiteral("your report is attached."));
    QTest::keyClick(m, Qt::Key_Return);
    win->pnlItems->setFocus();
    // ApplVarGetList reads the lines back without the trailing empty line.
    QCOMPARE(appl->ApplVarGetList("EmailBody"), (QStringList{"Dear customer,", "your report is attached."}));
    QVERIFY(column("EmailBody", "ApplControlAsString").isNull());  // the memo only
}

void TestApplCtrl::tabChangeSavesPendingEditor()
{
    QVERIFY(showWindow());
    selectTab("Email");
    QLineEdit *e = editor<QLineEdit>("EmailSubject");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("Results"));
    // the tab bar takes no focus from the edit: the change saves it itself
    const QRect tab = win->TabControl1->tabRect(tabsOf(*win->TabControl1).indexOf("Reports"));
    QTest::mouseClick(win->TabControl1, Qt::LeftButton, {}, tab.center());
    QCOMPARE(win->TabControl1->tabText(win->TabControl1->currentIndex()), QStringLiteral("Reports"));
    QCOMPARE(column("EmailSubject", "ApplControlAsString").toString(), QStringLiteral("Results"));
    // The Reports page's editors exist once the tab has changed.
    QVERIFY(editor<QLineEdit>("MicroPrinter"));
    QVERIFY(user->shown().isEmpty());
}

void TestApplCtrl::closeSavesAndUnfilters()
{
    QVERIFY(showWindow());
    selectTab("Labs");
    QLineEdit *e = editor<QLineEdit>("TimeFormat");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("h:nn AMPM"));
    // A filter that hides every row is set before closing. Closing still saves the typing, then
    // removes the filter and leaves the table out of edit mode.
    appl->tblAppl_->setFilter([](Dataset &) { return false; });
    appl->tblAppl_->setFiltered(true);
    win->close();
    QCOMPARE(column("TimeFormat", "ApplControlAsString").toString(), QStringLiteral("h:nn AMPM"));
    QVERIFY(!appl->tblAppl_->filtered());
    QVERIFY(!appl->tblAppl_->inWriteState());
}

// Group names are compared as values: quotes and the like in them do no harm.
void TestApplCtrl::groupFilterTakesAnyText()
{
    addSetting({"QuoteOne", "Quote One", "Lab's ' or '1'='1", 1, "String", "q1", {}});
    addSetting({"QuoteTwo", "Quote Two", "Lab's ' or '1'='1", 2, "String", "q2", {}});
    addSetting({"Similar", "Similar", "Lab's", 1, "String", "s", {}});
    QVERIFY(showWindow());
    selectTab("Lab's ' or '1'='1");
    QVERIFY(editor<QLineEdit>("QuoteOne"));
    QVERIFY(editor<QLineEdit>("QuoteTwo"));
    QVERIFY(!editor<QLineEdit>("Similar"));
    QVERIFY(!editor<QLineEdit>("LabPrefixPattern"));
    // Exactly two labels appear: the two settings of this group, and none from the group named
    // "Lab's".
    QCOMPARE(win->pnlItemsContent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(), 2);
    QVERIFY(!appl->tblAppl_->filtered());
}

void TestApplCtrl::insertCode_data()
{
    QTest::addColumn<int>("caret");  // -1: never clicked
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // "Water Analysis for": the fifth character is the 'r' of Water
    QTest::newRow("after the 5th character") << 5 << "LabNo" << "Water [LabNo] Analysis for";
    // Caret 0 is treated the same as no click, so the code is appended at the end.
    QTest::newRow("at the very start: appended") << 0 << "LabNo" << "Water Analysis for [LabNo]";
    QTest::newRow("never clicked: appended") << -1 << "Customer" << "Water Analysis for [Customer]";
    // 18 is the text's length, so inserting at the caret and appending give the same result.
    QTest::newRow("at the end") << 18 << "Source" << "Water Analysis for [Source]";
    QTest::newRow("after the 1st character") << 1 << "Source" << "W [Source]ater Analysis for";
}

void TestApplCtrl::insertCode()
{
    QFETCH(int, caret);
    QFETCH(QString, code);
    QFETCH(QString, expected);

    QVERIFY(showWindow());
    selectTab("Reports");
    QLineEdit *e = editor<QLineEdit>("ChemReportTitle");
    if (caret >= 0) {
        e->setCursorPosition(caret);
        // The mouse release stores the caret in the edit's tag property, and the insertion point
        // follows that value.
        QTest::mouseRelease(e, Qt::LeftButton, {}, e->rect().center());  // records the caret
        QCOMPARE(e->property("tag").toInt(), caret);
    }
    QStringList listed;
    // The scripted dialog records the listed codes, selects the wanted one and presses Insert.
    user->onModal([&](QDialog &d) {
        auto &dlg = static_cast<TfrmInsertDialog &>(d);
        listed = itemsOf(*dlg.lbStuff);
        dlg.lbStuff->setCurrentRow(int(listed.indexOf(code)));
        dlg.btnInsert->click();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(editor<QPushButton>("ChemReportTitle"), Qt::LeftButton);
    QCOMPARE(user->shown().size(), 1);
    QCOMPARE(user->shown().first().caption, QStringLiteral("Insert Codes in to layout"));
    // The listed codes are the setting's memo lines, in order.
    QCOMPARE(listed, (QStringList{"Customer", "LabNo", "Date_received", "Source"}));
    QCOMPARE(e->text(), expected);
    // the edit is saved when the dialog ends
    QCOMPARE(column("ChemReportTitle", "ApplControlAsString").toString(), expected);
}

void TestApplCtrl::getList_data()
{
    QTest::addColumn<QString>("xfield");
    QTest::addColumn<QStringList>("expected");

    // GetList matches the description exactly and with case: the setting's name, or the
    // description in another case, returns nothing.
    QTest::newRow("by description") << "Micro1 Full - Footer 1"
                                    << QStringList{"Analyses performed per Standard Methods, 22nd ed."};
    QTest::newRow("by name: nothing") << "Micro1Footer1" << QStringList();
    QTest::newRow("other case: nothing") << "micro1 full - footer 1" << QStringList();
    QTest::newRow("no such list") << "Statement Footer" << QStringList();
    QTest::newRow("five lines") << "Required Fields Lab"
                                << QStringList{"Customer_code", "Collect_date", "Source", "TestType", "Collected_by"};
}

void TestApplCtrl::getList()
{
    QFETCH(QString, xfield);
    QFETCH(QStringList, expected);

    win->lbTemp->addItem(QStringLiteral("left over"));
    // GetList does not use lbTemp: the item left there stays.
    QCOMPARE(win->GetList(xfield), expected);
    QCOMPARE(itemsOf(*win->lbTemp), QStringList{"left over"});  // the scratch list is the other windows' own
    if (!expected.isEmpty())
        QCOMPARE(appl->tblAppl_->fieldByName("ApplControlDescription").asString(), xfield);  // moved to its row
}

void TestApplCtrl::saveList()
{
    // a list read and written through both needs a row whose name and description are equal
    addSetting({"Routes", "Routes", "System", 1, "Memo", {}, "North\r\n"});
    QListWidget box;
    box.addItems({"North", "South", "East"});
    // SaveList takes a list box or a string list; it writes by name, while GetList reads by
    // description.
    win->SaveList("Routes", box);
    QCOMPARE(win->GetList("Routes"), (QStringList{"North", "South", "East"}));
    QCOMPARE(appl->ApplVarGetList("Routes"), (QStringList{"North", "South", "East"}));

    // by name: a list whose description differs is written, and GetList cannot read it by its name
    win->SaveList("Micro1Footer1", QStringList{"Line one", "", "Line three"});
    QCOMPARE(win->GetList("Micro1 Full - Footer 1"), (QStringList{"Line one", "", "Line three"}));
    QCOMPARE(win->GetList("Micro1Footer1"), QStringList());

    // an empty list empties the memo
    win->SaveList("Routes", QStringList());
    QCOMPARE(win->GetList("Routes"), QStringList());
}

void TestApplCtrl::saveListMissingName()
{
    // SaveList never inserts: an unknown or wrongly cased name leaves the row count and the
    // existing memo unchanged.
    const int rows = db().scalar("SELECT COUNT(*) FROM Appl").toInt();
    win->SaveList("Micro1 Full - Footer 1", QStringList{"x"});  // a description, not a name
    win->SaveList("routes", QStringList{"x"});
    win->SaveList("micro1footer1", QStringList{"x"});  // names match exactly
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM Appl").toInt(), rows);
    QCOMPARE(column("Micro1Footer1", "ApplControlMemo").toString(),
             QStringLiteral("Analyses performed per Standard Methods, 22nd ed.\r\n"));
    // A miss also leaves the table out of edit mode.
    QVERIFY(!appl->tblAppl_->inWriteState());
}

void TestApplCtrl::busAddress_data()
{
    QTest::addColumn<QVariant>("address");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("expected");

    const QVariant four = QStringLiteral("Velmora Water Lab\r\n1200 Harbor Way\r\nSuite 4\r\nPort Alder, WA  98001\r\n");
    // Lines are counted from 0 over four lines; the trailing CRLF adds no fifth line.
    QTest::newRow("lines 1 and 2") << four << 1 << 2 << QStringList{"1200 Harbor Way", "Suite 4"};
    QTest::newRow("first line") << four << 0 << 0 << QStringList{"Velmora Water Lab"};
    // A last index past the end stops at the final line. A first index past the end gives nothing,
    // and so does first after last; a negative first starts at 0.
    QTest::newRow("past the end") << four << 2 << 9 << QStringList{"Suite 4", "Port Alder, WA  98001"};
    QTest::newRow("outside") << four << 4 << 6 << QStringList();
    QTest::newRow("reversed") << four << 2 << 1 << QStringList();
    QTest::newRow("before the start") << four << -2 << 0 << QStringList{"Velmora Water Lab"};
    // LF-only line ends split too, and an empty middle line is kept; a NULL address gives no
    // lines.
    QTest::newRow("unix line ends") << QVariant("A\nB\nC") << 1 << 2 << QStringList{"B", "C"};
    QTest::newRow("empty line kept") << QVariant("A\r\n\r\nC\r\n") << 0 << 2 << QStringList{"A", "", "C"};
    QTest::newRow("no address") << QVariant() << 1 << 2 << QStringList();
}

void TestApplCtrl::busAddress()
{
    QFETCH(QVariant, address);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, expected);

    // The address is set on every Owner row.
    db().exec(QStringLiteral("UPDATE Owner SET OwnerDisplayAddress = :a"), {{"a", address}});
    QCOMPARE(win->BusAddress(first, last), expected);
}

void TestApplCtrl::newTextWidth()
{
    const QFont font = win->font();
    QCOMPARE(TfrmApplCtrl::NewTextWidth(font, QString()), 0);
    QCOMPARE(TfrmApplCtrl::NewTextWidth(font, "Lab"), QFontMetrics(font).horizontalAdvance("Lab"));
    const QString longText(400, QLatin1Char('m'));
    // Text longer than 255 characters measures as its first 255, so 400 m's give the same width as
    // 255.
    QCOMPARE(TfrmApplCtrl::NewTextWidth(font, longText), TfrmApplCtrl::NewTextWidth(font, longText.left(255)));
}

// The one-row layout: a column per setting, one bound editor for the chosen one.
void TestApplCtrl::oneRowLayout()
{
    win.reset();
    appl.reset();
    // This database is built without the usual schema; it gets an Appl table whose columns are
    // themselves the settings.
    t = std::make_unique<testsupport::TestDb>(false);
    data::applySchemaScript(db(), QStringLiteral(
        "CREATE TABLE Appl (ApplID INT NOT NULL PRIMARY KEY, StatementFooter TEXT, Flag VARCHAR(5), "
        "PrinterColor VARCHAR(20), ShowLogo BOOLEAN, LabPrefixPattern VARCHAR(20), ApplZRowUpdateCnt INTEGER);"
        "CREATE TABLE Owner (OwnerID INT NOT NULL PRIMARY KEY, OwnerDisplayAddress TEXT)"));
    db().exec(QStringLiteral("INSERT INTO Appl (ApplID, StatementFooter, ShowLogo, LabPrefixPattern) "
                             "VALUES (1, :f, TRUE, 'yyyymmdd')"),
              {{"f", "Thank you\r\nPlease pay within 30 days\r\n"}});
    // The catalogue is read again so that the new tables' columns are known before the window is
    // made.
    db().refreshCatalogue();
    makeWindow();
    QVERIFY(showWindow());
    QVERIFY(!win->NewStyle);
    QVERIFY(win->TabControl1->isHidden());
    QVERIFY(win->pnlItems->isHidden());
    QVERIFY(!win->lbSettings->isHidden());
    // columns that occur within the key and audit names are left out ("Flag" is in ApplZDeleteFlag)
    QStringList names = itemsOf(*win->lbSettings);
    for (QString &n : names) n = n.toLower();
    // The names are compared in lower case, in the table's column order.
    QCOMPARE(names, (QStringList{"statementfooter", "printercolor", "showlogo", "labprefixpattern"}));

    QCOMPARE(win->GetList("StatementFooter"), (QStringList{"Thank you", "Please pay within 30 days"}));
    win->SaveList("StatementFooter", QStringList{"Net 30"});
    // SaveList writes each line followed by a CRLF.
    QCOMPARE(db().scalar("SELECT StatementFooter FROM Appl").toString(), QStringLiteral("Net 30\r\n"));
    QCOMPARE(win->GetList("NoSuchColumn"), QStringList());
    // Reading an unknown column gives an empty list, and saving to one does not fail.
    win->SaveList("NoSuchColumn", QStringList{"x"});

    // DisplayValue picks the editor by column: a memo for the text column, a check box for the
    // boolean, and a line edit plus the colour button for PrinterColor.
    win->DisplayValue(win->lbSettings->item(0)->text());
    QVERIFY(!win->dbmAll->isHidden());
    QCOMPARE(win->dbmAll->toPlainText(), QStringLiteral("Net 30\n"));
    QVERIFY(win->btnColor->isHidden());
    win->DisplayValue(win->lbSettings->item(2)->text());
    QVERIFY(!win->dbcAll->isHidden());
    QVERIFY(win->dbcAll->isChecked());
    QVERIFY(win->dbmAll->isHidden());

    win->DisplayValue(win->lbSettings->item(1)->text());
    QVERIFY(!win->dbeAll->isHidden());
    QVERIFY(!win->btnColor->isHidden());
    QCOMPARE(win->gbSettings->title().toLower(), QStringLiteral("printercolor"));
    auto pick = [this](const QColor &c) {
        user->onModal([c](QDialog &d) {
            auto &cd = static_cast<QColorDialog &>(d);
            cd.setCurrentColor(c);
            cd.accept();
            return int(QDialog::Accepted);
        });
        win->btnColor->click();
    };
    pick(QColor(255, 0, 0));
    // A named colour is stored by its name; any other colour is stored as $00 followed by blue,
    // green and red in hex, so (0x12, 0x34, 0x56) gives $00563412.
    QCOMPARE(db().scalar("SELECT PrinterColor FROM Appl").toString(), QStringLiteral("clRed"));
    QCOMPARE(win->dbeAll->text(), QStringLiteral("clRed"));
    pick(QColor(0x12, 0x34, 0x56));
    QCOMPARE(db().scalar("SELECT PrinterColor FROM Appl").toString(), QStringLiteral("$00563412"));

    // typing into the bound editor is posted when the window closes
    win->dbeAll->setFocus();
    win->dbeAll->selectAll();
    QTest::keyClicks(win->dbeAll, QStringLiteral("clBlue"));
    // Text typed into the bound editor is posted when the window closes.
    win->close();
    QCOMPARE(db().scalar("SELECT PrinterColor FROM Appl").toString(), QStringLiteral("clBlue"));
}

void TestApplCtrl::negBalance()
{
    // With no callback set there is nothing to run, so the button starts disabled.
    QVERIFY(!win->btnCorrect->isEnabled());  // nothing to run
    QCOMPARE(win->btnCorrect->text(), QStringLiteral("Neg Balance"));
    int runs = 0;
    bool fail = false;
    win->setCorrectNegInvoice([&] {
        ++runs;
        if (fail) throw data::DbError(data::ErrorKind::Other, QStringLiteral("disk full"));
    });
    QVERIFY(win->btnCorrect->isEnabled());

    user->answer(ui::Seam::Button::Cancel);
    win->btnCorrect->click();
    // Answering Cancel to the Yes/Cancel question runs nothing.
    QCOMPARE(runs, 0);
    QCOMPARE(user->shown().size(), 1);
    const ui::ScriptedSeam::Shown &ask = user->shown().first();
    QCOMPARE(ask.text, QStringLiteral("Correct Negitive Invoice Balances"));
    QCOMPARE(ask.buttons, ui::Seam::Button::Yes | ui::Seam::Button::Cancel);

    user->answer(ui::Seam::Button::Yes);
    win->btnCorrect->click();
    QCOMPARE(runs, 1);
    // Answering Yes runs the callback once and adds no further message.
    QCOMPARE(user->shown().size(), 2);

    // A database error reaches the operator.
    fail = true;
    user->answer(ui::Seam::Button::Yes);
    // When called directly, the handler shows a DbError's text as an error message rather than
    // letting the exception escape.
    win->btnCorrectClick();
    QCOMPARE(runs, 2);
    QCOMPARE(user->lastText(), QStringLiteral("disk full"));
    QCOMPARE(user->shown().last().icon, ui::Seam::Icon::Error);
}

void TestApplCtrl::screenshot()
{
    addSetting({"CertLabNbr", "", "Labs", 10, "String", "WA-00123", {}});
    QVERIFY(showWindow());
    selectTab("Labs");
    // VELMORA_SCREENSHOT_DIR keeps the pictures for a look.
    QTemporaryDir temp;
    QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    // Without the directory variable, the pictures go to a temporary directory that is removed
    // when the test ends.
    if (out.isEmpty()) out = temp.path();
    QVERIFY(win->grab().save(out + "/applctrl.png"));
    // The saved picture has the window's size.
    QCOMPARE(QImage(out + "/applctrl.png").size(), win->size());
    selectTab("Reports");
    QVERIFY(win->grab().save(out + "/applctrl-reports.png"));
    selectTab("Billing");
    QVERIFY(win->grab().save(out + "/applctrl-billing.png"));
}


// What another desk stores shows on the page at once, a group it adds gets its
// tab with its settings, and a value it changed can be changed here.
void TestApplCtrl::anotherDesksSettingsShow()
{
    QVERIFY(showWindow());
    selectTab("Email");
    auto other = t->openAnother();
    other->exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = 'Results of your water test' "
                               "WHERE ApplControlName = 'EmailSubject'"));
    other->exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'EmailBody'"),
                {{"m", QStringLiteral("Your report is attached.\r\n")}});
    // Another connection's changes reach the open editors with no action taken here, within a
    // minute.
    QTRY_COMPARE_WITH_TIMEOUT(editor<QLineEdit>("EmailSubject")->text(), QStringLiteral("Results of your water test"),
                              60000);
    QTRY_COMPARE_WITH_TIMEOUT(editor<QPlainTextEdit>("EmailBody")->toPlainText(),
                              QStringLiteral("Your report is attached."), 60000);

    data::ChangeNotices *notices = db().notices();
    QVERIFY(notices);
    const quint64 before = notices->generation(QStringLiteral("Appl"));
    other->exec(QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, "
                               "ApplControlGroupSeq, ApplControlType, ApplControlAsString) "
                               "VALUES ('RouteSheetTitle', 'Route Sheet Title', 'Routes', 1, 'String', 'Route Sheet')"));
    // The next showing once this desk has learnt of the row (as a clerk's next opening comes after it).
    QTRY_VERIFY_WITH_TIMEOUT((notices->poll(), notices->generation(QStringLiteral("Appl")) != before), 60000);
    // A group added elsewhere gets its tab only when the window is shown again.
    win->FormShow();
    QVERIFY(tabsOf(*win->TabControl1).contains("Routes"));
    selectTab("Routes");
    QVERIFY(editor<QLineEdit>("RouteSheetTitle"));
    QCOMPARE(editor<QLineEdit>("RouteSheetTitle")->text(), QStringLiteral("Route Sheet"));

    selectTab("Email");
    QLineEdit *e = editor<QLineEdit>("EmailSubject");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("Water test results"));
    win->pnlItems->setFocus();
    // Changing a value after another desk's change has already shown here is not refused.
    QCOMPARE(column("EmailSubject", "ApplControlAsString").toString(), QStringLiteral("Water test results"));
    QVERIFY(user->shown().isEmpty());
}

// Typing over a value another desk changed meanwhile is refused and said; the
// typing stays, and leaving the editor again stores it.
void TestApplCtrl::typedOverAnotherDesksChangeIsRefused()
{
    QVERIFY(showWindow());
    selectTab("Email");
    QLineEdit *e = editor<QLineEdit>("EmailSubject");
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("Mine"));
    auto other = t->openAnother();
    other->exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = 'Theirs' WHERE ApplControlName = 'EmailSubject'"));
    win->pnlItems->setFocus();
    // The first save is refused with the changed-meanwhile message; the typed text stays, and the
    // stored value remains the other desk's.
    QCOMPARE(user->texts(), QStringList{data::changedMeanwhileMessage()});
    QCOMPARE(e->text(), QStringLiteral("Mine"));
    QCOMPARE(column("EmailSubject", "ApplControlAsString").toString(), QStringLiteral("Theirs"));
    e->setFocus();
    win->pnlItems->setFocus();
    // Leaving the editor again saves, with no second message.
    QCOMPARE(column("EmailSubject", "ApplControlAsString").toString(), QStringLiteral("Mine"));
    QCOMPARE(user->texts().size(), 1);
}

void TestApplCtrl::refusedTypingStaysOnScreen_data()
{
    QTest::addColumn<bool>("typedFirst");
    QTest::newRow("typed before the other desk saved") << true;
    QTest::newRow("typed just after the other desk saved") << false;
}

// Typing refused because another desk saved the same setting meanwhile stays
// in its editor while the window shows what other desks save (here another
// setting), until it is saved by leaving the editor again.
void TestApplCtrl::refusedTypingStaysOnScreen()
{
    QFETCH(bool, typedFirst);
    QVERIFY(showWindow());
    selectTab("Labs");
    QLineEdit *mine = editor<QLineEdit>("LabPrefixPattern");
    QLineEdit *watched = editor<QLineEdit>("TimeFormat");  // away from the focus's way
    QVERIFY(mine && watched);
    auto other = t->openAnother();
    auto save = [&](const char *name, const char *value) {
        other->exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = :v WHERE ApplControlName = :n"),
                    {{"v", QString::fromLatin1(value)}, {"n", QString::fromLatin1(name)}});
    };
    mine->setFocus();
    QTRY_VERIFY(mine->hasFocus());
    // Ctrl+A selects the text so that the typing replaces it, whether it comes before or after the
    // other desk's save.
    QTest::keyClick(mine, Qt::Key_A, Qt::ControlModifier);
    if (typedFirst) QTest::keyClicks(mine, QStringLiteral("mmddyy"));
    save("LabPrefixPattern", "yymm");
    if (!typedFirst) QTest::keyClicks(mine, QStringLiteral("mmddyy"));
    QTest::keyClick(mine, Qt::Key_Tab);
    QVERIFY(!mine->hasFocus());
    QCOMPARE(user->texts(), QStringList{data::changedMeanwhileMessage()});
    // Tab leaves the editor: the save is refused with one message, and the other desk's value is
    // kept.
    QCOMPARE(column("LabPrefixPattern", "ApplControlAsString").toString(), QStringLiteral("yymm"));

    // The window goes on showing other desks' saves; the refused typing stays.
    save("TimeFormat", "HH:nn");
    QTRY_COMPARE_WITH_TIMEOUT(watched->text(), QStringLiteral("HH:nn"), 30000);
    // While the window takes in another desk's change to TimeFormat, the refused text in mine is
    // not overwritten.
    QCOMPARE(mine->text(), QStringLiteral("mmddyy"));

    // Leaving the editor again saves it.
    mine->setFocus();
    QTRY_VERIFY(mine->hasFocus());
    QTest::keyClick(mine, Qt::Key_Tab);
    // Leaving again saves the typed text without a further message.
    QCOMPARE(column("LabPrefixPattern", "ApplControlAsString").toString(), QStringLiteral("mmddyy"));
    QCOMPARE(user->texts().size(), 1);
    save("TimeFormat", "hh:nn am");
    QTRY_COMPARE_WITH_TIMEOUT(watched->text(), QStringLiteral("hh:nn am"), 30000);
    QCOMPARE(mine->text(), QStringLiteral("mmddyy"));
    // Saved, it follows other desks again.
    save("LabPrefixPattern", "yyyy");
    // Once saved, the editor shows other desks' values again.
    QTRY_COMPARE_WITH_TIMEOUT(mine->text(), QStringLiteral("yyyy"), 30000);
}

// The list services and the store agree on what another desk saved.
void TestApplCtrl::listServicesReadWhatAnotherDeskSaved()
{
    db().exec(QStringLiteral("UPDATE Owner SET OwnerDisplayAddress = :a"),
              {{"a", QStringLiteral("Velmora Water Lab\r\n1200 Harbor Way\r\n")}});
    // GetList finds the memo by its description, and BusAddress(1, 1) gives the address's second
    // line.
    QCOMPARE(win->GetList("Email Body"), (QStringList{"Attached is your report.", "Thank you."}));
    QCOMPARE(win->BusAddress(1, 1), QStringList{"1200 Harbor Way"});

    auto other = t->openAnother();
    other->exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'EmailBody'"),
                {{"m", QStringLiteral("Pay within 15 days\r\n")}});
    other->exec(QStringLiteral("UPDATE Owner SET OwnerDisplayAddress = :a"),
                {{"a", QStringLiteral("Velmora Water Lab\r\n8 Dock Street\r\n")}});
    // Both readers see the other desk's values within a minute, and ApplVarGetList agrees with
    // GetList.
    QTRY_COMPARE_WITH_TIMEOUT(win->GetList("Email Body"), QStringList{"Pay within 15 days"}, 60000);
    QCOMPARE(appl->ApplVarGetList("EmailBody"), QStringList{"Pay within 15 days"});
    QTRY_COMPARE_WITH_TIMEOUT(win->BusAddress(1, 1), QStringList{"8 Dock Street"}, 60000);

    other->exec(QStringLiteral("UPDATE Appl SET ApplControlMemo = :m WHERE ApplControlName = 'EmailBody'"),
                {{"m", QStringLiteral("Pay within 10 days\r\n")}});
    QTRY_COMPARE_WITH_TIMEOUT(win->GetList("Email Body"), QStringList{"Pay within 10 days"}, 60000);
    // A save made after another desk's change is not refused here, and GetList reads it back at
    // once.
    win->SaveList("EmailBody", QStringList{"Pay on receipt"});
    QCOMPARE(column("EmailBody", "ApplControlMemo").toString(), QStringLiteral("Pay on receipt\r\n"));
    QCOMPARE(win->GetList("Email Body"), QStringList{"Pay on receipt"});
}

VELMORA_DB_TEST_MAIN(TestApplCtrl)
#include "tst_applctrl.moc"
