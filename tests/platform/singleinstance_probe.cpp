// Test helper: singleinstance_probe <name> [hold seconds]
// Takes the single-instance lock <name>. Holding it: prints "held", then
// "notified" for each notice, and exits after the hold time (default 30 s).
// When another instance holds it: prints "other" and exits 0 at once.
#include "platform/os/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const int holdSeconds = args.size() > 2 ? args.at(2).toInt() : 30;

    os::SingleInstance instance(args.at(1));
    if (!instance.tryLock()) {
        std::puts("other");
        return 0;
    }
    std::puts("held");
    std::fflush(stdout);
    QObject::connect(&instance, &os::SingleInstance::notified, [] {
        std::puts("notified");
        std::fflush(stdout);
    });
    QTimer::singleShot(holdSeconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
