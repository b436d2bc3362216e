/*
 * Fits top-level windows to the screen and remembers their sizes through one filter installed on
 * the application. The filter reacts only to Show and Hide of named windows and dialogs. The first
 * Show, marked by a dynamic property, runs firstShow; each later Hide stores the window's size in
 * sizes_ under its object name. restore() fills sizes_ before windows appear, and sizes() lays the
 * sizes of windows visible now over the stored ones.
 */
#include "platform/ui/WindowSizes.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Set on a window at its first show. Later Shows skip it, and only windows carrying it are stored
// on Hide or read by sizes().
const char *const kSized = "velmoraWindowSized";

// Room beside the caption in the title bar: icon and buttons.
constexpr int kTitleBarButtons = 140;

}  // namespace

bool sizedWindow(const QWidget &widget)
{
    // The object name is the key of the remembered size, so unnamed windows are left alone.
    if (!widget.isWindow() || widget.objectName().isEmpty()) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

WindowSizes::WindowSizes(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

WindowSizes::~WindowSizes()
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

QHash<QString, QSize> WindowSizes::sizes() const
{
    QHash<QString, QSize> out = sizes_;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && sizedWindow(*w) && w->property(kSized).toBool()) out.insert(w->objectName(), w->size());
    return out;
}

void WindowSizes::restore(const QHash<QString, QSize> &sizes)
{
    // Invalid or empty sizes, with any side zero or below, are dropped rather than applied.
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        if (it.value().isValid() && !it.value().isEmpty()) sizes_.insert(it.key(), it.value());
}

QSize WindowSizes::fitted(const QSize &wanted, const QSize &minimum, const QRect &available, const QMargins &frame,
                          int captionWidth)
{
    const int roomW = available.width() - frame.left() - frame.right();
    const int roomH = available.height() - frame.top() - frame.bottom();
    // Example: wanted 300 wide, caption 500 and room 1900 give 500; with room 400 it gives 400.
    int w = std::max(wanted.width(), std::min(captionWidth, roomW));
    int h = wanted.height();
    w = std::min(w, roomW);
    h = std::min(h, roomH);
    return {std::max(w, minimum.width()), std::max(h, minimum.height())};
}

void WindowSizes::firstShow(QWidget &window)
{
    window.setProperty(kSized, true);
    // Fixed windows keep their own size instead of a remembered one, and are refitted with
    // setFixedSize.
    const bool fixed = window.minimumSize() == window.maximumSize();
    if (!fixed) {
        const auto remembered = sizes_.constFind(window.objectName());
        if (remembered != sizes_.constEnd()) window.resize(*remembered);
    }
    // The size the window's layout asks for, when it is larger than the one set.
    window.ensurePolished();
    QSize wanted = window.size().expandedTo(window.minimumSizeHint());
    // sizeHint counts only while nothing has called resize(). A remembered size sets WA_Resized
    // and so wins.
    if (!window.testAttribute(Qt::WA_Resized)) wanted = wanted.expandedTo(window.sizeHint());
    QScreen *screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) frame = assumedFrame();
    const int caption =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(window.windowTitle()) + kTitleBarButtons;
    const QSize size = fitted(wanted, window.minimumSize(), screen->availableGeometry(), frame, caption);
    if (size != window.size()) {
        if (fixed) window.setFixedSize(size);
        else window.resize(size);
    }
}

bool WindowSizes::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (sizedWindow(*w)) {
            if (type == QEvent::Show && !w->property(kSized).toBool()) firstShow(*w);
            else if (type == QEvent::Hide && w->property(kSized).toBool()) sizes_.insert(w->objectName(), w->size());
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
