// The date dialog: captions and the lab-number box per mode, the start date,
// the OK checks and their messages through the user seam, the result, and
// the pickup-date prefix for the routes window.
#include "core/GetDate.h"
#include "core/UnitSys.h"
#include "core/dmMain.h"
#include "core/WorkingDate.h"
#include "platform/ui/ScriptedSeam.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Icon = ui::Seam::Icon;

class TestGetDate : public QObject {
    Q_OBJECT

    QDateTime clockTime;
    std::unique_ptr<TdmxMain> module;
    std::unique_ptr<TfrmUnitSys> unitSys;
    std::unique_ptr<TForm_GetDate> dialog;
    std::unique_ptr<ui::ScriptedSeam> user;

    // The script acts on the dialog while it is open, at its next showing.
    void whenShown(std::function<void(TForm_GetDate &)> script)
    {
        user->onModal([script](QDialog &d) {
            auto &dlg = static_cast<TForm_GetDate &>(d);
            dlg.show();
            if (!QTest::qWaitForWindowActive(&dlg)) return -1;
            script(dlg);
            const int result = dlg.isVisible() ? int(QDialog::Rejected) : dlg.result();
            dlg.hide();
            return result;
        });
    }
    // Shows the dialog through the seam; the script acts on it while it is open.
    int showModal(std::function<void(TForm_GetDate &)> script)
    {
        whenShown(std::move(script));
        return ui::seam().execModal(*dialog);
    }

private slots:
    void init();
    void cleanup();
    void captionAtRest();
    void modes_data();
    void modes();
    void startDate();
    void ok_data();
    void ok();
    void okThroughTheSeam();
    void closingIsRejection();
    void typedDateReachesTheField();
    void pickupPrefix_data();
    void pickupPrefix();
    void noPrefixWithoutRoutesWindow();
    void dateQuestion_data();
    void dateQuestion();
    void dateQuestionLeavesTheProgramWithTheDialog();
};

void TestGetDate::init()
{
    clockTime = QDateTime(QDate(2027, 2, 3), QTime(10, 11, 12));
    user = std::make_unique<ui::ScriptedSeam>();
    module = std::make_unique<TdmxMain>();
    unitSys = std::make_unique<TfrmUnitSys>();
    unitSys->clock = [this] { return clockTime; };
    frmUnitSys = unitSys.get();
    dialog = std::make_unique<TForm_GetDate>(module.get());
    WorkingDate = QDateTime(QDate(2027, 2, 3), QTime(9, 0));
}

void TestGetDate::cleanup()
{
    dialog.reset();
    unitSys.reset();
    module.reset();
    user.reset();
}

void TestGetDate::captionAtRest()
{
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Assign Date"));
    QCOMPARE(dialog->objectName(), QStringLiteral("Form_GetDate"));
    QVERIFY(dialog->BitBtn_ok->isDefault());
    QCOMPARE(dialog->BitBtn_ok->text(), QStringLiteral("OK"));
}

void TestGetDate::modes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("labBox");

    QTest::newRow("DATE") << "DATE" << "System Working Date" << false;
    QTest::newRow("Date") << "Date" << "System Working Date" << false;
    QTest::newRow("DATE&LAB") << "DATE&LAB" << "Date Received" << true;
    QTest::newRow("Date&Lab") << "Date&Lab" << "Date Received" << true;
}

void TestGetDate::modes()
{
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(bool, labBox);

    dialog->Edit_LabNo->setText(QStringLiteral("12"));
    // from the other mode, so that each shows or hides the box itself
    dialog->SetMode(labBox ? QStringLiteral("DATE") : QStringLiteral("DATE&LAB"));
    dialog->SetMode(mode);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(!dialog->Edit_LabNo->isHidden(), labBox);
    QCOMPARE(!dialog->Label_Labno->isHidden(), labBox);
    QCOMPARE(dialog->Edit_LabNo->text(), QStringLiteral("12"));  // the box keeps its text

    // another mode changes neither
    dialog->SetMode(QStringLiteral("LAB"));
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(!dialog->Edit_LabNo->isHidden(), labBox);
}

void TestGetDate::startDate()
{
    WorkingDate = QDateTime(QDate(2026, 12, 31), QTime(23, 0));
    dialog->SetMode(QStringLiteral("Date"));
    QCOMPARE(dialog->Edit_date->text(), QStringLiteral("12/31/2026"));
    QVERIFY(module->mGetDate_->inWriteState());

    WorkingDate = QDateTime();  // not set: now
    dialog->SetMode(QStringLiteral("Date&Lab"));
    QCOMPARE(dialog->Edit_date->text(), QStringLiteral("02/03/2027"));
    QCOMPARE(module->mGetDate_GetDate->asDate(), QDate(2027, 2, 3));
}

void TestGetDate::ok_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("labBox");
    QTest::addColumn<QString>("labNo");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<int>>("icons");
    QTest::addColumn<QString>("focus");   // the box with the focus when the dialog stays open
    QTest::addColumn<QDate>("stored");    // GetDate after OK; null: dialog stays open

    const QString fillDate = QStringLiteral("You must fill in a date");
    const QString validDate = QStringLiteral("You must enter a valid date");
    const QString fillLab = QStringLiteral("You must fill in a Lab Sequence Number");
    const int none = int(Icon::None), error = int(Icon::Error);

    QTest::newRow("valid, box hidden") << "02/14/2027" << false << "" << QStringList() << QList<int>() << ""
                                       << QDate(2027, 2, 14);
    QTest::newRow("two-digit year") << "02/14/27" << false << "" << QStringList() << QList<int>() << ""
                                    << QDate(2027, 2, 14);
    QTest::newRow("day alone completed from now") << "17" << false << "" << QStringList() << QList<int>() << ""
                                                  << QDate(2027, 2, 17);
    QTest::newRow("empty") << "" << false << "" << QStringList{fillDate, validDate} << QList<int>{none, error}
                           << "Edit_date" << QDate();
    QTest::newRow("empty, lab box empty too") << "" << true << "" << QStringList{fillDate, validDate}
                                              << QList<int>{none, error} << "Edit_date" << QDate();
    QTest::newRow("no such day") << "02/30/2027" << false << "" << QStringList{validDate} << QList<int>{error}
                                 << "Edit_date" << QDate();
    QTest::newRow("13/45") << "13/45" << true << "7" << QStringList{validDate} << QList<int>{error} << "Edit_date"
                           << QDate();
    QTest::newRow("lab box shown and empty") << "02/14/2027" << true << "" << QStringList{fillLab}
                                             << QList<int>{none} << "Edit_LabNo" << QDate();
    QTest::newRow("lab box shown and filled") << "02/14/2027" << true << "5" << QStringList() << QList<int>()
                                              << "" << QDate(2027, 2, 14);
}

void TestGetDate::ok()
{
    QFETCH(QString, date);
    QFETCH(bool, labBox);
    QFETCH(QString, labNo);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, icons);
    QFETCH(QString, focus);
    QFETCH(QDate, stored);

    dialog->SetMode(labBox ? QStringLiteral("DATE&LAB") : QStringLiteral("DATE"));
    dialog->Edit_LabNo->setText(labNo);
    const int result = showModal([&](TForm_GetDate &dlg) {
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, date);
        if (date.isEmpty()) QTest::keyClick(dlg.Edit_date, Qt::Key_Delete);
        QTest::mouseClick(dlg.BitBtn_ok, Qt::LeftButton);
        if (!focus.isEmpty()) QCOMPARE(dlg.focusWidget()->objectName(), focus);
    });

    QCOMPARE(user->texts(), QStringList{QStringLiteral("Form_GetDate")} + messages);
    for (int i = 0; i < icons.size(); ++i) QCOMPARE(int(user->shown().at(i + 1).icon), icons.at(i));
    QCOMPARE(result, stored.isValid() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (stored.isValid()) QCOMPARE(module->mGetDate_GetDate->asDate(), stored);
}

// The Return key reaches OK without leaving the date box.
void TestGetDate::okThroughTheSeam()
{
    dialog->SetMode(QStringLiteral("Date"));
    const int result = showModal([](TForm_GetDate &dlg) {
        QCOMPARE(dlg.focusWidget(), dlg.Edit_date);  // focused on show
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, QStringLiteral("5/3"));
        QTest::keyClick(dlg.Edit_date, Qt::Key_Return);
        QCOMPARE(dlg.Edit_date->text(), QStringLiteral("05/03/2027"));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(user->texts(), QStringList{QStringLiteral("Form_GetDate")});
    QCOMPARE(dialog->typedDate()->date(), QDate(2027, 5, 3));
}

void TestGetDate::closingIsRejection()
{
    dialog->SetMode(QStringLiteral("Date&Lab"));
    const int result = showModal([](TForm_GetDate &dlg) {
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, QStringLiteral("02/14/2027"));
        dlg.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(user->texts(), QStringList{QStringLiteral("Form_GetDate")});
    // the boxes hold what was typed; the caller decides
    QCOMPARE(dialog->Edit_date->text(), QStringLiteral("02/14/2027"));

    const int escaped = showModal([](TForm_GetDate &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    QCOMPARE(escaped, int(QDialog::Rejected));
}

// Leaving the date box hands the typed date to GetDate, two-digit years included.
void TestGetDate::typedDateReachesTheField()
{
    dialog->SetMode(QStringLiteral("Date&Lab"));
    showModal([this](TForm_GetDate &dlg) {
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, QStringLiteral("7/4/76"));
        dlg.Edit_LabNo->setFocus();
        QCOMPARE(module->mGetDate_GetDate->asDate(), QDate(2076, 7, 4));
        QCOMPARE(dlg.Edit_date->text(), QStringLiteral("07/04/2076"));
        dlg.Edit_date->setFocus();
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, QStringLiteral("7/4/77"));
        dlg.Edit_LabNo->setFocus();
        QCOMPARE(module->mGetDate_GetDate->asDate(), QDate(1977, 7, 4));
    });
    QCOMPARE(user->texts(), QStringList{QStringLiteral("Form_GetDate")});
}

void TestGetDate::pickupPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("full date") << "02/14/2027" << "20270214";
    QTest::newRow("two-digit year") << "2/14/27" << "20270214";
    QTest::newRow("year end") << "12/31/2026" << "20261231";
    QTest::newRow("no date: box unchanged") << "02/30/2027" << "old";
}

void TestGetDate::pickupPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QString, prefix);

    QWidget routes;
    routes.setObjectName(QStringLiteral("Form_Routes"));
    routes.show();
    dialog->setWindowTitle(QStringLiteral("Enter Pickup Date Prefix"));
    dialog->Edit_LabNo->setText(QStringLiteral("old"));
    user->answer(ui::Seam::Button::Ok);  // a date the field refuses is reported by the binding
    showModal([&](TForm_GetDate &dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Enter Pickup Date Prefix"));
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, typed);
        QTest::keyClick(dlg.Edit_date, Qt::Key_Tab);  // leave the box
        QCOMPARE(dlg.Edit_LabNo->text(), prefix);
    });
}

void TestGetDate::noPrefixWithoutRoutesWindow()
{
    QWidget routes;
    routes.setObjectName(QStringLiteral("Form_Routes"));  // created, not showing
    dialog->Edit_LabNo->setText(QStringLiteral("3"));
    dialog->Edit_date->setText(QStringLiteral("02/14/2027"));
    dialog->Edit_dateExit();
    QCOMPARE(dialog->Edit_LabNo->text(), QStringLiteral("3"));
}

// The rules' date question, answered by the dialog as the operator fills it in.
void TestGetDate::dateQuestion_data()
{
    QTest::addColumn<bool>("withLab");
    QTest::addColumn<QString>("date");   // typed; empty: Escape
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QDate>("answered");  // null: no answer
    QTest::addColumn<QString>("labNo");
    QTest::newRow("date and lab") << true << "5/3" << "Date Received" << QDate(2027, 5, 3) << "42";
    QTest::newRow("date only") << false << "12/31/26" << "System Working Date" << QDate(2026, 12, 31) << "";
    QTest::newRow("cancelled") << true << "" << "Date Received" << QDate() << "";
}

void TestGetDate::dateQuestion()
{
    QFETCH(bool, withLab);
    QFETCH(QString, date);
    QFETCH(QString, caption);
    QFETCH(QDate, answered);
    QFETCH(QString, labNo);
    DateDialogQuestion question(*dialog);
    QString shownCaption;
    whenShown([&](TForm_GetDate &dlg) {
        shownCaption = dlg.windowTitle();
        QCOMPARE(dlg.Edit_LabNo->isVisible(), withLab);
        if (date.isEmpty()) {
            QTest::keyClick(&dlg, Qt::Key_Escape);
            return;
        }
        dlg.Edit_date->selectAll();
        QTest::keyClicks(dlg.Edit_date, date);
        if (withLab) {
            dlg.Edit_LabNo->setFocus();
            QTest::keyClicks(dlg.Edit_LabNo, QStringLiteral("42"));
        }
        QTest::mouseClick(dlg.BitBtn_ok, Qt::LeftButton);
    });
    const auto answer = question.ask(withLab ? DateQuestion::Mode::DateAndLab : DateQuestion::Mode::Date);
    QCOMPARE(shownCaption, caption);
    QCOMPARE(answer.has_value(), answered.isValid());
    if (!answer) return;
    QCOMPARE(answer->date, QDateTime(answered, QTime(0, 0)));
    QCOMPARE(answer->labNo, labNo);
}

void TestGetDate::dateQuestionLeavesTheProgramWithTheDialog()
{
    {
        DateDialogQuestion question(*dialog);
        ::dateQuestion = &question;
    }
    QCOMPARE(::dateQuestion, nullptr);
}

QTEST_MAIN(TestGetDate)
#include "tst_getdate.moc"
