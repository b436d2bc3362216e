// Preloaded (LD_PRELOAD) into a process that bench_startup starts: prints
// "ready" on stdout once a window is shown whose tool buttons are all enabled
// (the program's main window after its start-up has enabled the data buttons;
// the bare window's one button after it has read its database), then lets the
// process end as it would when closed.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

#include <cstdio>

namespace {

bool ready()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        bool any = false;
        bool all = true;
        for (QToolButton *b : w->findChildren<QToolButton *>()) {
            if (!b->isVisibleTo(w)) continue;
            any = true;
            all = all && b->isEnabled();
        }
        if (any && all) return true;
    }
    return false;
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (!done_ && (t == QEvent::Show || t == QEvent::EnabledChange) && watched->isWidgetType()) {
            // After the event has taken effect.
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool done_ = false;
    void check()
    {
        if (done_ || !ready()) return;
        done_ = true;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    }
};

void install()
{
    qApp->installEventFilter(new Watcher(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
