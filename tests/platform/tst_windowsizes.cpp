// Windows fit the screen they open on and keep the size they are given: the
// fitting rule, and the application filter on real windows (first show,
// remembered sizes, a caption wider than the window's contents).
#include "platform/ui/WindowSizes.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>

class TestWindowSizes : public QObject {
    Q_OBJECT

    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The window, frame included, lies within the screen's available area.
    static bool fits(const QWidget &w)
    {
        return w.frameGeometry().width() <= area().width() && w.frameGeometry().height() <= area().height();
    }
    static QByteArray sizeText(const QWidget &w)
    {
        return QByteArray::number(w.frameGeometry().width()) + 'x' + QByteArray::number(w.frameGeometry().height());
    }

private slots:
    void fitted_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("caption");
        QTest::addColumn<QSize>("expected");
        // On 1366x728 (1366x768 less a task bar) with a frame of 8, 32, 8, 8: room for 1350x688.
        QTest::newRow("fits as it is") << QSize(720, 480) << QSize() << 200 << QSize(720, 480);
        QTest::newRow("too tall: the lab window's old size") << QSize(1040, 760) << QSize() << 200 << QSize(1040, 688);
        QTest::newRow("too wide and too tall") << QSize(2000, 1000) << QSize() << 200 << QSize(1350, 688);
        QTest::newRow("caption wider than the window") << QSize(200, 100) << QSize() << 330 << QSize(330, 100);
        QTest::newRow("caption wider than the screen") << QSize(200, 100) << QSize() << 3000 << QSize(1350, 100);
        QTest::newRow("minimum above the room wins") << QSize(900, 900) << QSize(400, 700) << 0 << QSize(900, 700);
    }
    void fitted()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, minimum);
        QFETCH(int, caption);
        QFETCH(QSize, expected);
        QCOMPARE(ui::WindowSizes::fitted(wanted, minimum.isValid() ? minimum : QSize(0, 0), QRect(0, 0, 1366, 728),
                                         QMargins(8, 32, 8, 8), caption),
                 expected);
    }

    // A window larger than the screen is made to fit at its first show; the
    // size the operator gives it then stays and is remembered.
    void firstShowFitsAndTheSizeIsKept()
    {
        ui::WindowSizes sizes;
        QWidget big(nullptr, Qt::Window);
        big.setObjectName("big");
        big.resize(area().width() + 300, area().height() + 200);
        big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&big));
        QVERIFY2(fits(big), sizeText(big));
        big.resize(300, 200);
        big.hide();
        big.show();
        QCOMPARE(big.size(), QSize(300, 200));
        big.hide();
        QCOMPARE(sizes.sizes().value("big"), QSize(300, 200));
    }

    // A size remembered from an earlier start is applied at the first show, within the screen.
    void rememberedSizesAreRestored()
    {
        ui::WindowSizes sizes;
        sizes.restore({{"kept", QSize(420, 310)}, {"huge", QSize(5000, 4000)}, {"empty", QSize(0, 0)}});
        QWidget kept(nullptr, Qt::Window), huge(nullptr, Qt::Window);
        kept.setObjectName("kept");
        huge.setObjectName("huge");
        kept.resize(700, 500);
        kept.show();
        huge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&huge));
        QCOMPARE(kept.size(), QSize(420, 310));
        QVERIFY2(fits(huge), sizeText(huge));
        QVERIFY(!sizes.sizes().contains("empty"));
    }

    // A small dialog with a long caption is wide enough to show it.
    void captionIsNotCutOff()
    {
        ui::WindowSizes sizes;
        QDialog d;
        d.setObjectName("Chem1Dlg");
        d.setWindowTitle(QStringLiteral("Chemical Print Options"));
        d.resize(120, 80);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(d.windowTitle());
        QVERIFY2(d.width() > caption + 100, qPrintable(QString::number(d.width())));
    }

    // Windows without a name, pop-ups and child widgets are left alone.
    void onlyNamedWindows()
    {
        ui::WindowSizes sizes;
        QWidget unnamed(nullptr, Qt::Window), popup(nullptr, Qt::Popup);
        popup.setObjectName("popup");
        for (QWidget *w : {&unnamed, &popup}) {
            w->resize(area().width() + 300, 100);
            w->show();
            QCOMPARE(w->width(), area().width() + 300);
            w->hide();
        }
        QVERIFY(!sizes.sizes().contains("popup"));
    }
};

QTEST_MAIN(TestWindowSizes)
#include "tst_windowsizes.moc"
