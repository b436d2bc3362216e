#pragma once
// Every top-level window fits the screen it opens on and keeps the size the
// operator gives it: one filter on the application, for all windows alike.
//
// At a window's first show its remembered size (by object name) is applied,
// then it is made to fit the screen's available area, frame included, and
// wide enough for its caption in the title bar (as far as the screen allows).
// The size a window has when it is hidden is remembered; sizes() hands them
// out for storing and restore() takes them back at the next start.
#include <QHash>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace ui {

class WindowSizes : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; removed with it.
    explicit WindowSizes(QObject *parent = nullptr);
    ~WindowSizes() override;

    // Sizes remembered before (object name -> size), applied at first shows.
    void restore(const QHash<QString, QSize> &sizes);
    // The sizes of the windows shown since (as they are now, or were when
    // last hidden), with those restored.
    QHash<QString, QSize> sizes() const;

    // The size a window of size wanted takes on a screen area: no larger than
    // the area less the frame, no narrower than the caption needs (within the
    // area), never below minimum.
    static QSize fitted(const QSize &wanted, const QSize &minimum, const QRect &available, const QMargins &frame,
                        int captionWidth);
    // The frame assumed before the window system reports one (a window not yet mapped).
    static QMargins assumedFrame() { return {8, 32, 8, 8}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, QSize> sizes_;
    void firstShow(QWidget &window);
};

// Whether the filter handles the widget: a top-level window or dialog (no
// pop-up, tool tip or splash screen) with an object name.
bool sizedWindow(const QWidget &widget);

}  // namespace ui
