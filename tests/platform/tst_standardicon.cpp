// The style's standard icons read without Qt's image-format plugins: made and
// drawn, they load no plugin, and each is the style's own icon: the same sizes,
// and the same picture at every size, pixel ratio, mode and state, asked as a
// tool button or a menu asks (a pixmap) or painted.
#include "platform/ui/StandardIcon.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTest>

namespace {

// The icons both tests go through, chosen from the style's standard pixmaps.
const QStyle::StandardPixmap kIcons[] = {
    QStyle::SP_DirHomeIcon,       QStyle::SP_ComputerIcon,           QStyle::SP_FileIcon,
    QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogListView,
    QStyle::SP_DialogCloseButton, QStyle::SP_DialogApplyButton,      QStyle::SP_BrowserReload,
    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation,
};

// All four modes and both states, so derived looks such as disabled or selected are compared too.
const QIcon::Mode kModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
const QIcon::State kStates[] = {QIcon::Off, QIcon::On};

// Reads the process's own memory map and looks for a mapped library under an imageformats folder.
// If the map cannot be opened the check answers true, so the test fails rather than passes
// unchecked.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

// Paints the icon centred onto a transparent canvas in device pixels, so two icons compare pixel
// by pixel. For example, 24x24 at ratio 1.5 gives a 36x36 canvas drawn in 24x24 logical
// coordinates.
QImage painted(const QIcon &icon, const QSize &size, qreal dpr, QIcon::Mode mode, QIcon::State state)
{
    QImage canvas(size * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    icon.paint(&p, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode, state);
    return canvas;
}

}  // namespace

class TestStandardIcon : public QObject {
    Q_OBJECT

private slots:
    // First: the style's own icons below load the plugins.
    void madeAndDrawnWithoutImagePlugins()
    {
        // Checked before any icon is made, because a plugin once loaded stays mapped; the test
        // must run before the comparison test below.
        QVERIFY(!imagePluginLoaded());
        for (QStyle::StandardPixmap which : kIcons) {
            const QIcon icon = ui::standardIcon(which, QApplication::style());
            QVERIFY(!icon.isNull());
            // Three sides at ratios 1 and 2 in Disabled mode, which makes the icon derive a greyed
            // picture.
            for (int side : {16, 24, 48})
                for (qreal dpr : {1.0, 2.0}) QVERIFY(!icon.pixmap(QSize(side, side), dpr, QIcon::Disabled).isNull());
            (void)painted(icon, QSize(24, 24), 1.0, QIcon::Normal, QIcon::Off);
        }
        // Making pixmaps and painting must not have loaded a plugin in the meantime.
        QVERIFY2(!imagePluginLoaded(), "an image-format plugin was loaded");
    }

    void sameAsTheStyles_data()
    {
        QTest::addColumn<int>("which");
        // Rows are named by the enum's number.
        for (QStyle::StandardPixmap which : kIcons) QTest::newRow(QByteArray::number(int(which))) << int(which);
    }
    void sameAsTheStyles()
    {
        QFETCH(int, which);
        const QStyle *style = QApplication::style();
        const QIcon ours = ui::standardIcon(QStyle::StandardPixmap(which), style);
        const QIcon theirs = style->standardIcon(QStyle::StandardPixmap(which));
        QCOMPARE(ours.isNull(), theirs.isNull());
        for (QIcon::Mode mode : kModes)
            for (QIcon::State state : kStates) QCOMPARE(ours.availableSizes(mode, state), theirs.availableSizes(mode, state));
        // Two non-square sizes check how the picture fits a rectangle of a different shape.
        QList<QSize> sizes{QSize(24, 16), QSize(16, 40)};
        // Sides one below and above common icon sizes, plus very small and large ones, test which
        // stored size is picked and how it is scaled.
        for (int side : {1, 8, 15, 16, 17, 20, 24, 31, 32, 33, 48, 64, 100, 128, 129, 200}) sizes << QSize(side, side);
        for (const QSize &size : sizes)
            for (qreal dpr : {1.0, 1.5, 2.0})
                for (QIcon::Mode mode : kModes)
                    for (QIcon::State state : kStates) {
                        const QByteArray where = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height())
                                                 + " @" + QByteArray::number(dpr) + " mode " + QByteArray::number(mode)
                                                 + " state " + QByteArray::number(state);
                        QVERIFY2(ours.actualSize(size, mode, state) == theirs.actualSize(size, mode, state), where);
                        const QPixmap a = ours.pixmap(size, dpr, mode, state);
                        const QPixmap b = theirs.pixmap(size, dpr, mode, state);
                        // Ratio and image are compared separately, because equal images at
                        // different ratios would lay out differently.
                        QVERIFY2(a.devicePixelRatio() == b.devicePixelRatio(), where);
                        QVERIFY2(a.toImage() == b.toImage(), where);
                        // Painting goes through another path than pixmap() and must give the same
                        // pixels.
                        QVERIFY2(painted(ours, size, dpr, mode, state) == painted(theirs, size, dpr, mode, state), where);
                    }
    }
};

// Needs a QApplication, since the tests ask it for the style.
QTEST_MAIN(TestStandardIcon)
#include "tst_standardicon.moc"
