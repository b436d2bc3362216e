/*
 * Exercises ui::seam(), through which code shows messages, input boxes, file and folder choices,
 * modal dialogs and windows, and busy cursors. While a ScriptedSeam lives it is the current seam:
 * it hands out queued answers in order, falls back to defaults when none are left, and records
 * each shown item with its kind, text, caption, buttons and result. The qt tests run the default
 * QtSeam against real Qt dialogs, using whenModalShows to read and close each dialog from a timer
 * while the seam's call waits in its modal loop. The last test drives a progress bar and a text
 * callback through WidgetProgress.
 */
#include "platform/ui/ScriptedSeam.h"
#include "platform/ui/WidgetProgress.h"
#include "platform/ui/QtSeam.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using ui::ScriptedSeam;
using Button = ui::Seam::Button;
using Icon = ui::Seam::Icon;

namespace {

// Runs act on the first modal widget of type T once it shows; the caller then opens it.
template <typename T>
void whenModalShows(std::function<void(T *)> act)
{
    // Polls every 10 ms because the dialog only appears once the caller's blocking call runs its
    // modal loop; the timer has no parent and deletes itself after acting, and act is captured by
    // value so it outlives this frame.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // activeModalWidget gives the topmost modal widget and qobject_cast yields null for any
        // other type, so polling goes on until a T shows.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before act runs, so no second timeout fires while act closes the dialog.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

}  // namespace

class TestSeam : public QObject {
    Q_OBJECT
private slots:
    void messageTakesScriptedAnswersInOrder();
    void messageWithoutAnswerTakesDefault_data();
    void messageWithoutAnswerTakesDefault();
    void inputQuery_data();
    void inputQuery();
    void fileChoices();
    void modalHandlerActsOnTheDialog();
    void modalWithoutHandlerIsRejected();
    void modalWindowIsShownWhileItsHandlerRuns();
    void installsAndRestores();
    void recordsCanBeCleared();
    void busyCursorNests();
    void busyCursorEndsOnItsOwnSeam();

    // These slots install no ScriptedSeam, so ui::seam() is the QtSeam and real Qt dialogs open.
    void qtMessageBox_data();
    void qtMessageBox();
    void qtInputBox();
    void qtSaveAsksBeforeReplacingOnce();
    void qtBusyCursor();
    void qtModalWindowWaitsUntilHidden();

    void widgetProgressShowsAndKeepsTheWindowAnswering();
};

// Answers are taken first in, first out: No goes to the first message and Retry to the second,
// each differing from what a default would give.
void TestSeam::messageTakesScriptedAnswersInOrder()
{
    ScriptedSeam user;
    user.answer(Button::No);
    user.answer(Button::Retry);

    QCOMPARE(ui::seam().message(QStringLiteral("Delete this row?"), Icon::Question, Button::Yes | Button::No,
                                QStringLiteral("Confirm"), Button::Yes),
             Button::No);
    QCOMPARE(ui::seam().message(QStringLiteral("Printer not ready"), Icon::Error,
                                Button::Abort | Button::Retry | Button::Ignore),
             Button::Retry);
    QCOMPARE(user.pendingAnswers(), 0);

    QCOMPARE(user.shown().size(), 2);
    const ScriptedSeam::Shown &first = user.shown().at(0);
    QCOMPARE(first.kind, ScriptedSeam::Kind::Message);
    QCOMPARE(first.text, QStringLiteral("Delete this row?"));
    QCOMPARE(first.caption, QStringLiteral("Confirm"));
    QCOMPARE(first.icon, Icon::Question);
    QCOMPARE(first.buttons, Button::Yes | Button::No);
    QCOMPARE(first.defaultButton, Button::Yes);
    // The result is recorded as an int, the chosen button's value.
    QCOMPARE(first.result, int(Button::No));
    QCOMPARE(user.lastText(), QStringLiteral("Printer not ready"));
    // texts holds every shown text in order; lastText is the newest.
    QCOMPARE(user.texts(), (QStringList{QStringLiteral("Delete this row?"), QStringLiteral("Printer not ready")}));
}

void TestSeam::messageWithoutAnswerTakesDefault_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<Button>("defaultButton");
    QTest::addColumn<int>("recordedButtons");

    QTest::newRow("plain message") << int(Button::Ok) << Button::Ok << int(Button::Ok);
    // A button set of 0 is recorded as Ok, so a message always has a button to answer with.
    QTest::newRow("no buttons means OK") << 0 << Button::Ok << int(Button::Ok);
    QTest::newRow("confirmation, No default") << (Button::Yes | Button::No) << Button::No
                                              << (Button::Yes | Button::No);
}

void TestSeam::messageWithoutAnswerTakesDefault()
{
    QFETCH(int, buttons);
    QFETCH(Button, defaultButton);
    QFETCH(int, recordedButtons);

    ScriptedSeam user;
    // No answer is queued and the caption is empty, so the call returns the default button.
    QCOMPARE(ui::seam().message(QStringLiteral("text"), Icon::None, buttons, {}, defaultButton), defaultButton);
    QCOMPARE(user.shown().size(), 1);
    QCOMPARE(user.shown().at(0).buttons, recordedButtons);
    QCOMPARE(user.shown().at(0).result, int(defaultButton));
}

void TestSeam::inputQuery_data()
{
    QTest::addColumn<int>("script");  // 0 none, 1 value, 2 cancel
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("value");

    QTest::newRow("typed value") << 1 << true << QStringLiteral("typed");
    // Cancel makes inputQuery return false and leaves the text as passed in.
    QTest::newRow("cancelled keeps the value") << 2 << false << QStringLiteral("start");
    QTest::newRow("unscripted is OK unchanged") << 0 << true << QStringLiteral("start");
}

void TestSeam::inputQuery()
{
    QFETCH(int, script);
    QFETCH(bool, accepted);
    QFETCH(QString, value);

    ScriptedSeam user;
    if (script == 1)
        user.answerInput(QStringLiteral("typed"));
    else if (script == 2)
        user.cancelInput();

    QString text = QStringLiteral("start");
    // The text goes in by reference: its start value is what the box holds and the answer comes
    // back in it.
    QCOMPARE(ui::seam().inputQuery(QStringLiteral("Batch"), QStringLiteral("Batch number:"), text), accepted);
    QCOMPARE(text, value);
    QCOMPARE(user.shown().size(), 1);
    QCOMPARE(user.shown().at(0).kind, ScriptedSeam::Kind::Input);
    QCOMPARE(user.shown().at(0).caption, QStringLiteral("Batch"));
    // For input the label is recorded as the text and the title as the caption.
    QCOMPARE(user.lastText(), QStringLiteral("Batch number:"));
}

// File answers form one queue for open and folder choices alike; the save choice finds it empty,
// returns an empty name and is recorded as Rejected.
void TestSeam::fileChoices()
{
    ScriptedSeam user;
    user.answerFile(QStringLiteral("/data/in.pdf"));
    user.answerFile(QStringLiteral("/data/out"));

    QCOMPARE(ui::seam().openFileName(QStringLiteral("Open form"), QStringLiteral("/data"),
                                     QStringLiteral("PDF files (*.pdf)")),
             QStringLiteral("/data/in.pdf"));
    QCOMPARE(ui::seam().directory(QStringLiteral("Folder")), QStringLiteral("/data/out"));
    QCOMPARE(ui::seam().saveFileName(QStringLiteral("Save as"), QStringLiteral("/tmp")), QString());

    QCOMPARE(user.shown().size(), 3);
    QCOMPARE(user.shown().at(0).kind, ScriptedSeam::Kind::OpenFile);
    QCOMPARE(user.shown().at(0).caption, QStringLiteral("Open form"));
    // For a file choice the start directory is recorded as the text.
    QCOMPARE(user.shown().at(0).text, QStringLiteral("/data"));
    QCOMPARE(user.shown().at(1).kind, ScriptedSeam::Kind::Directory);
    QCOMPARE(user.shown().at(2).kind, ScriptedSeam::Kind::SaveFile);
    QCOMPARE(user.shown().at(2).result, int(QDialog::Rejected));
}

void TestSeam::modalHandlerActsOnTheDialog()
{
    ScriptedSeam user;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmPrintCtrl"));
    dialog.setWindowTitle(QStringLiteral("Print Control"));
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit_Copies"));

    // The handler's return value becomes both execModal's result and the dialog's result; the
    // handler may change the dialog's widgets and call the seam again.
    user.onModal([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Edit_Copies"))->setText(QStringLiteral("2"));
        ui::seam().message(QStringLiteral("Printing"));  // what the window shows while open
        return int(QDialog::Accepted);
    });
    QCOMPARE(ui::seam().execModal(dialog), int(QDialog::Accepted));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(edit->text(), QStringLiteral("2"));
    QVERIFY(!dialog.isVisible());

    QCOMPARE(user.shown().size(), 2);
    QCOMPARE(user.shown().at(0).kind, ScriptedSeam::Kind::Modal);
    // A modal is recorded with its object name as text and its window title as caption.
    QCOMPARE(user.shown().at(0).text, QStringLiteral("frmPrintCtrl"));
    QCOMPARE(user.shown().at(0).caption, QStringLiteral("Print Control"));
    QCOMPARE(user.shown().at(0).result, int(QDialog::Accepted));
    // The nested message comes second, so the modal's record is made before its handler runs.
    QCOMPARE(user.shown().at(1).text, QStringLiteral("Printing"));
}

void TestSeam::modalWithoutHandlerIsRejected()
{
    ScriptedSeam user;
    QDialog dialog;
    dialog.setResult(QDialog::Accepted);
    // With no handler the result is Rejected, overriding the Accepted set beforehand.
    QCOMPARE(ui::seam().execModal(dialog), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestSeam::modalWindowIsShownWhileItsHandlerRuns()
{
    ScriptedSeam user;
    QWidget window;
    window.setObjectName(QStringLiteral("Form_Lab1"));
    window.setWindowTitle(QStringLiteral("Lab Entry Form"));
    bool shownInHandler = false;
    // A window handler returns nothing; the window is visible while it runs and hidden once
    // execModalWindow returns true.
    user.onModalWindow([&](QWidget &w) { shownInHandler = w.isVisible(); });
    QVERIFY(ui::seam().execModalWindow(window));
    QVERIFY(shownInHandler);
    QVERIFY(!window.isVisible());
    QCOMPARE(user.shown().size(), 1);
    QCOMPARE(user.shown().at(0).kind, ScriptedSeam::Kind::Modal);
    QCOMPARE(user.shown().at(0).text, QStringLiteral("Form_Lab1"));
    QCOMPARE(user.shown().at(0).caption, QStringLiteral("Lab Entry Form"));

    // Without a handler: closed at once. A window shown already is left alone.
    QVERIFY(ui::seam().execModalWindow(window));
    QVERIFY(!window.isVisible());
    window.show();
    user.onModalWindow([](QWidget &w) { w.hide(); });
    // A window visible already is refused: the call returns false, the handler that would hide it
    // does not run and stays queued, and nothing is recorded.
    QVERIFY(!ui::seam().execModalWindow(window));
    QVERIFY(window.isVisible());
    QCOMPARE(user.pendingAnswers(), 1);
    QCOMPARE(user.shown().size(), 2);
}

void TestSeam::installsAndRestores()
{
    ui::Seam *original = &ui::seam();
    QVERIFY(dynamic_cast<ui::QtSeam *>(original));
    {
        ScriptedSeam outer;
        QCOMPARE(&ui::seam(), static_cast<ui::Seam *>(&outer));
        {
            ScriptedSeam inner;
            QCOMPARE(&ui::seam(), static_cast<ui::Seam *>(&inner));
            ui::seam().message(QStringLiteral("to inner"));
            QCOMPARE(inner.shown().size(), 1);
            QVERIFY(outer.shown().isEmpty());
        }
        // Destroying the inner seam makes the outer one current again.
        QCOMPARE(&ui::seam(), static_cast<ui::Seam *>(&outer));

        ScriptedSeam other;
        ui::setSeam(nullptr);
        QCOMPARE(&ui::seam(), original);
        ui::setSeam(&other);
    }
    // With other and outer destroyed, the default is current again even though setSeam changed the
    // current seam by hand inside the block.
    QCOMPARE(&ui::seam(), original);
}

void TestSeam::recordsCanBeCleared()
{
    ScriptedSeam user;
    user.answer(Button::Cancel);
    ui::seam().message(QStringLiteral("one"));
    user.answer(Button::Yes);
    // clear drops the records and the last text but keeps queued answers.
    user.clear();
    QVERIFY(user.shown().isEmpty());
    QCOMPARE(user.lastText(), QString());
    QCOMPARE(user.pendingAnswers(), 1);  // queued answers stay
    QCOMPARE(ui::seam().message(QStringLiteral("two")), Button::Yes);
    QCOMPARE(user.texts(), QStringList{QStringLiteral("two")});
}

// Each BusyCursor raises the current seam's busy depth while it lives, and depths nest.
void TestSeam::busyCursorNests()
{
    ScriptedSeam user;
    {
        ui::BusyCursor outer;
        QCOMPARE(user.busyDepth(), 1);
        {
            ui::BusyCursor inner;
            QCOMPARE(user.busyDepth(), 2);
        }
        QCOMPARE(user.busyDepth(), 1);
    }
    QCOMPARE(user.busyDepth(), 0);
    ui::seam().busy(false);  // unbalanced off does not go below zero
    QCOMPARE(user.busyDepth(), 0);
}

void TestSeam::busyCursorEndsOnItsOwnSeam()
{
    // The cursor starts while first is current and ends while second is; it ends on first, leaving
    // second at 0 and first back at 0.
    ScriptedSeam first;
    auto cursor = std::make_unique<ui::BusyCursor>();
    {
        ScriptedSeam second;
        cursor.reset();
        QCOMPARE(second.busyDepth(), 0);
    }
    QCOMPARE(first.busyDepth(), 0);
}

void TestSeam::qtMessageBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("caption given") << QStringLiteral("Confirm") << QStringLiteral("Confirm");
    // With no caption the title falls back to the application display name set below.
    QTest::newRow("application name") << QString() << QStringLiteral("Velmora Test");
}

void TestSeam::qtMessageBox()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora Test"));

    // Read while open, compared after closing: a failed check must not leave the box open.
    QString shownTitle, shownText;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool defaultIsNo = false;
    whenModalShows<QMessageBox>([&](QMessageBox *box) {
        shownTitle = box->windowTitle();
        shownText = box->text();
        format = box->textFormat();
        icon = box->icon();
        buttons = box->standardButtons();
        defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        // Cancel differs from the default No, so the returned answer shows the click was mapped
        // back to a seam button.
        box->button(QMessageBox::Cancel)->click();
    });
    const Button answer = ui::seam().message(QStringLiteral("Delete <b>row</b>?"), Icon::Question,
                                             Button::Yes | Button::No | Button::Cancel, caption, Button::No);
    QCOMPARE(answer, Button::Cancel);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, QStringLiteral("Delete <b>row</b>?"));
    // Plain text shows the markup literally instead of as bold.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(defaultIsNo);
}

void TestSeam::qtInputBox()
{
    QString shownTitle, shownLabel, shownValue;
    // The field starts with the passed "7"; accepting with "8" makes inputQuery return true and
    // write "8" back.
    whenModalShows<QInputDialog>([&](QInputDialog *dialog) {
        shownTitle = dialog->windowTitle();
        shownLabel = dialog->labelText();
        shownValue = dialog->textValue();
        dialog->setTextValue(QStringLiteral("8"));
        dialog->accept();
    });
    QString value = QStringLiteral("7");
    QVERIFY(ui::seam().inputQuery(QStringLiteral("Batch"), QStringLiteral("Batch number:"), value));
    QCOMPARE(shownTitle, QStringLiteral("Batch"));
    QCOMPARE(shownLabel, QStringLiteral("Batch number:"));
    QCOMPARE(shownValue, QStringLiteral("7"));
    QCOMPARE(value, QStringLiteral("8"));
}

// A save choice asks before replacing a file unless its caller asks itself.
void TestSeam::qtSaveAsksBeforeReplacingOnce()
{
    QTemporaryDir dir;
    // Each turn rejects the real save dialog and checks whether it was set to confirm overwrites.
    for (const bool callerConfirms : {false, true}) {
        bool dialogConfirms = false;
        whenModalShows<QFileDialog>([&](QFileDialog *dialog) {
            dialogConfirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->reject();
        });
        const QString chosen = callerConfirms ? ui::seam().saveFileNameCallerConfirms(QStringLiteral("Save"), dir.path())
                                              : ui::seam().saveFileName(QStringLiteral("Save"), dir.path());
        QVERIFY(chosen.isEmpty());
        // Exactly one party asks: the dialog for saveFileName, the caller for
        // saveFileNameCallerConfirms.
        QCOMPARE(dialogConfirms, !callerConfirms);
    }
}

void TestSeam::qtBusyCursor()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        ui::BusyCursor outer;
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ui::BusyCursor inner;
        }
        // The inner cursor's end leaves the outer's wait cursor in place; only the outer's end
        // removes it.
        QVERIFY(QGuiApplication::overrideCursor());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestSeam::qtModalWindowWaitsUntilHidden()
{
    QWidget main;
    main.show();
    QWidget window;
    bool modalWhileShown = false;
    // Runs inside execModalWindow's wait, since the call returns only once the window is hidden;
    // it checks the window is the active modal and visible, then closes it.
    QTimer::singleShot(0, &window, [&] {
        modalWhileShown = QApplication::activeModalWidget() == &window && window.isVisible();
        window.close();
    });
    QVERIFY(ui::seam().execModalWindow(window));
    QVERIFY(modalWhileShown);
    QVERIFY(!window.isVisible());
    // The modality set for the call is undone afterwards.
    QCOMPARE(window.windowModality(), Qt::NonModal);
}

// A run's progress in a window's bar and text; events waiting meanwhile (a
// paint, a click) are handled at each step.
void TestSeam::widgetProgressShowsAndKeepsTheWindowAnswering()
{
    QProgressBar bar;
    QStringList lines;
    ui::WidgetProgress shown(&bar, [&](const QString &line) { lines << line; });
    ui::Progress &progress = shown;

    progress.setMaximum(0);  // nothing to do still gives a bar that can be full
    QCOMPARE(bar.maximum(), 1);
    progress.setMaximum(40);
    int handled = 0;
    // Queued before setPosition and counted right after it, which shows setPosition handles
    // waiting events.
    QTimer::singleShot(0, &bar, [&] { ++handled; });
    progress.setPosition(12);
    QCOMPARE(bar.value(), 12);
    QCOMPARE(bar.maximum(), 40);
    QCOMPARE(handled, 1);
    // Text goes to the callback given at construction, not to the bar.
    progress.setText(QStringLiteral("Lab 2027-0012"));
    QCOMPARE(lines, QStringList{QStringLiteral("Lab 2027-0012")});

    ui::WidgetProgress barless(nullptr);  // no bar, no text: nothing to show, nothing fails
    barless.setMaximum(3);
    barless.setPosition(1);
    barless.setText(QStringLiteral("ignored"));
}

// QTEST_MAIN creates a QApplication here, which the dialogs and widgets above need.
QTEST_MAIN(TestSeam)
#include "tst_seam.moc"
