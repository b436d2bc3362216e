// The one-line input dialog, driven through its controls.
#include "core/ktUtilForm.h"
#include "platform/ui/ScriptedSeam.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Checks the dialog's child names, captions and default button. Then answers it through
// ui::ScriptedSeam, which plays the operator.
class TestKtUtilForm : public QObject {
    Q_OBJECT
private slots:
    void layout()
    {
        TfrmUtilForm form;
        QCOMPARE(form.objectName(), QStringLiteral("frmUtilForm"));
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("BitBtnOK"));
        auto *cancel = form.findChild<QPushButton *>(QStringLiteral("BitBtnCancel"));
        QVERIFY(ok && cancel);
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        // OK is the default button, so Return in the edit box is expected to accept.
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(form.findChild<QLineEdit *>(QStringLiteral("Edit1")));
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label1")));
    }

    void answer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK takes the typed text") << "BitBtnOK" << int(QDialog::Accepted) << "typed";
        QTest::newRow("Cancel keeps the text") << "BitBtnCancel" << int(QDialog::Rejected) << "start";
    }

    void answer()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(QString, text);
        TfrmUtilForm form;
        ui::ScriptedSeam user;
        QString caption, label, shownText;
        QWidget *focus = nullptr;
        // The handler stands in for the operator. It records the caption, label, starting text and
        // focused widget, then types "typed" and clicks the row's button. Its return value is
        // d.result(), the result the click set.
        user.onModal([&](QDialog &d) {
            caption = d.windowTitle();
            label = d.findChild<QLabel *>(QStringLiteral("Label1"))->text();
            auto *edit = d.findChild<QLineEdit *>(QStringLiteral("Edit1"));
            shownText = edit->text();
            focus = d.focusWidget();
            edit->setText(QStringLiteral("typed"));
            QTest::mouseClick(d.findChild<QPushButton *>(button), Qt::LeftButton);
            return d.result();
        });
        QString value = QStringLiteral("start");
        // ShowUtilForm returns the dialog result. OK writes the edited text back to value. Cancel
        // leaves "start" even though the box was changed to "typed".
        QCOMPARE(form.ShowUtilForm(QStringLiteral("Batch"), QStringLiteral("Enter the batch:"), value), result);
        QCOMPARE(value, text);
        QCOMPARE(caption, QStringLiteral("Batch"));
        QCOMPARE(label, QStringLiteral("Enter the batch:"));
        QCOMPARE(shownText, QStringLiteral("start"));
        // The edit box must hold the focus when the dialog appears.
        QCOMPARE(focus, form.Edit1);
        QCOMPARE(user.shown().size(), 1);
        // Exactly one modal is shown, and the seam records it by the form's object name.
        QCOMPARE(user.shown().first().text, QStringLiteral("frmUtilForm"));
    }
};

QTEST_MAIN(TestKtUtilForm)
#include "tst_ktutilform.moc"
