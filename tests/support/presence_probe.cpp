// Test helper, a running program as the census sees it:
//   presence_probe join <folder> <name>      holds a presence file in folder
//   presence_probe connect <setting> <name>  connects as the program does
// Prints "ready" once present and stays until killed, or until its standard
// input ends (the test that started it is gone).
#include "core/dmMain.h"
#include "platform/os/Presence.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    os::PresenceRegistry presence;
    TdmxMain module;
    try {
        if (args.at(1) == QLatin1String("join")) {
            QString error;
            if (!presence.join(args.at(2), args.at(3), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        } else {
            module.connect(args.at(2), args.at(3));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
