// Fillable PDF forms on a form the test writes with libqpdf: opening, the
// field list, text with its appearance, boxes ticked with their own on-state,
// radio buttons, values the form cannot show, XFA, read back as viewers and
// qpdf see them.
#include "platform/pdfform/PdfForm.h"
#include "tests/support/PdfTools.h"
#include "tests/support/StateFormMaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

using testsupport::StateFormFields;

class TestPdfForm : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString blank, withXfa;

    static QString n(const QString &partial) { return StateFormFields::name(partial); }

    std::unique_ptr<pdfform::Form> open(const QString &path)
    {
        QString error;
        auto form = pdfform::Form::open(path, &error);
        if (!form) qWarning() << error;
        return form;
    }
    // Saves the form and reads it back.
    testsupport::FilledForm saved(pdfform::Form &form, const QString &name)
    {
        QString error;
        const QString path = dir.filePath(name);
        if (!form.save(path, &error)) qWarning() << error;
        return testsupport::readForm(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf missing");
        blank = dir.filePath("form.pdf");
        withXfa = dir.filePath("xfa.pdf");
        QString error;
        QVERIFY2(testsupport::writeStateForm(blank, false, &error), qPrintable(error));
        QVERIFY2(testsupport::writeStateForm(withXfa, true, &error), qPrintable(error));
    }

    // A missing file and a file that is no PDF: no form, an error naming the file.
    void openRefuses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("contents");  // null: no file
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << "none.pdf" << QString() << "does not exist";
        QTest::newRow("text named .pdf") << "text.pdf" << "just some words\n" << "is not a PDF form";
        QTest::newRow("empty") << "empty.pdf" << "" << "is not a PDF form";
    }
    void openRefuses()
    {
        QFETCH(QString, file);
        QFETCH(QString, contents);
        QFETCH(QString, says);
        const QString path = dir.filePath(file);
        if (!contents.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents.toUtf8());
        }
        QString error;
        QVERIFY(!pdfform::Form::open(path, &error));
        QVERIFY2(error.contains(path) && error.contains(says), qPrintable(error));
    }

    // Full names, type words and allowed values, in form order.
    void fieldList()
    {
        auto form = open(blank);
        QVERIFY(form);
        const QList<pdfform::Field> fields = form->fields();
        QHash<QString, pdfform::Field> byName;
        for (const auto &f : fields) byName.insert(f.name, f);
        QCOMPARE(fields.first().name, n("SampleInitialPositive"));
        QCOMPARE(fields.first().listText(), n("SampleInitialPositive") + " - Text");
        QCOMPARE(byName.value(n("CBMethod9223")).type, QStringLiteral("CheckBox"));
        QCOMPARE(byName.value(n("CBMethod9223")).values, (QStringList{"1", "Off"}));
        QCOMPARE(byName.value(n("CBYesState")).values, (QStringList{"Off", "Yes"}));
        QCOMPARE(byName.value(n("RGChlorine")).type, QStringLiteral("Radio"));
        QCOMPARE(byName.value(n("RGChlorine")).values, (QStringList{"1", "Off", "2"}));
        QCOMPARE(byName.value(n("County")).type, QStringLiteral("Choice"));
        QCOMPARE(byName.value(n("County")).values, (QStringList{"Adams", "Brown"}));
        QCOMPARE(byName.value(n("LabNo")).type, QStringLiteral("Text"));
        QCOMPARE(fields.size(), StateFormFields::texts().size() + StateFormFields::checkBoxes().size() + 4);
    }

    // Values as written and as qpdf reads them back: /V and each widget's /AS.
    void values_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readValue");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("text") << "PWSname" << "Lake View Water" << "Lake View Water" << QStringList{""};
        QTest::newRow("box drawn with 1") << "CBMethod9223" << "1" << "/1" << QStringList{"/1"};
        QTest::newRow("box drawn with Yes") << "CBYesState" << "1" << "/Yes" << QStringList{"/Yes"};
        QTest::newRow("box by its state") << "CBYesState" << "Yes" << "/Yes" << QStringList{"/Yes"};
        QTest::newRow("box Off") << "CBMethod9223" << "Off" << "/Off" << QStringList{"/Off"};
        QTest::newRow("radio second") << "RGChlorine" << "2" << "/2" << QStringList{"/Off", "/2"};
        QTest::newRow("radio by 1") << "RGChlorine" << "1" << "/1" << QStringList{"/1", "/Off"};
        QTest::newRow("choice") << "County" << "Brown" << "Brown" << QStringList{""};
        QTest::newRow("two widgets") << "LabNo" << "26348-010" << "26348-010" << QStringList{"", ""};
    }
    void values()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, readValue);
        QFETCH(QStringList, states);
        auto form = open(blank);
        QVERIFY(form);
        QCOMPARE(form->setValue(n(field), value), pdfform::SetResult::Shown);
        const testsupport::FilledForm back = saved(*form, "values.pdf");
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QCOMPARE(back.fields.value(n(field)).value, readValue);
        QCOMPARE(back.fields.value(n(field)).appearanceStates, states);
        QVERIFY(!back.needAppearances);
    }

    // Text shows on the page (its own appearance, no viewer's help); the two
    // widgets of one field both show it.
    void textIsDrawn()
    {
        auto form = open(blank);
        QVERIFY(form);
        form->setValue(n("PWSname"), "Lake View Water");
        form->setValue(n("LabNo"), "LAB-77");
        saved(*form, "drawn.pdf");
        const QString text = testsupport::pdfText(dir.filePath("drawn.pdf"));
        QVERIFY2(text.contains("Lake View Water"), qPrintable(text));
        QCOMPARE(text.count("LAB-77"), 2);
    }

    // A value the appearance cannot hold keeps its exact /V and is reported;
    // a long one that fits once shrunk shows.
    void notShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::newRow("outside WinAnsi") << "City" << QStringLiteral(u"\u0141\u00f3d\u017a") << int(pdfform::SetResult::NotShown);
        QTest::newRow("too wide at the floor") << "Narrow" << "Spring Creek Water Association" << int(pdfform::SetResult::NotShown);
        QTest::newRow("shrunk to fit") << "PWSname" << "Spring Creek Water Association of the Valley" << int(pdfform::SetResult::Shown);
        QTest::newRow("WinAnsi accents") << "City" << QStringLiteral(u"Caf\u00e9 \u2013 Na\u00efve") << int(pdfform::SetResult::Shown);
        QTest::newRow("no such field") << "Nowhere" << "x" << int(pdfform::SetResult::Missing);
        QTest::newRow("unknown box state") << "CBMethod9223" << "Maybe" << int(pdfform::SetResult::Refused);
    }
    void notShown()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, result);
        auto form = open(blank);
        QVERIFY(form);
        QCOMPARE(int(form->setValue(n(field), value)), result);
        if (result == int(pdfform::SetResult::Missing) || result == int(pdfform::SetResult::Refused)) return;
        const testsupport::FilledForm back = saved(*form, "shown.pdf");
        QCOMPARE(back.fields.value(n(field)).value, value);
    }

    // The filled copy of an XFA form loses /XFA (viewers would show the blank
    // XFA form); NeedAppearances follows what the caller sets.
    void xfaAndNeedAppearances()
    {
        auto form = open(withXfa);
        QVERIFY(form);
        QVERIFY(form->hasXfa());
        QVERIFY(testsupport::readForm(withXfa).hasXfa);
        form->setValue(n("PWSname"), "X");
        form->dropXfa();
        form->setNeedAppearances(true);
        const testsupport::FilledForm back = saved(*form, "noxfa.pdf");
        QVERIFY(!back.hasXfa);
        QVERIFY(back.needAppearances);
    }

    // Flattened for print: the values are part of the page, the form is gone.
    void flatten()
    {
        auto form = open(blank);
        QVERIFY(form);
        form->setValue(n("PWSname"), "Lake View Water");
        form->setValue(n("CBMethod9223"), "1");
        form->setValue(n("City"), QStringLiteral(u"\u0141\u00f3d\u017a"));
        form->setNeedAppearances(true);
        form->flatten();
        QVERIFY(form->fields().isEmpty());
        const testsupport::FilledForm back = saved(*form, "flat.pdf");
        QVERIFY(back.fields.isEmpty());
        QVERIFY(testsupport::pdfText(dir.filePath("flat.pdf")).contains("Lake View Water"));
    }

    void helveticaWidths()
    {
        QCOMPARE(pdfform::Form::helveticaWidth("i", 10), 2.22);
        QCOMPARE(pdfform::Form::helveticaWidth("WW", 10), 18.88);
        QVERIFY(pdfform::Form::winAnsi(QStringLiteral(u"\u20ac 5 \u2122")));
        QVERIFY(!pdfform::Form::winAnsi(QStringLiteral(u"\u0141")));
    }
};

QTEST_GUILESS_MAIN(TestPdfForm)
#include "tst_pdfform.moc"
