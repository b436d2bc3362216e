// The program's entry point: one instance per user, the first start's files,
// the program's parts (App), the event loop.
#include "core/FirstStart.h"
#include "platform/data/Db.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/Seam.h"
#include "program/App.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it converts; name it once.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    // A second start tells the running program and ends at once.
    os::SingleInstance single(QStringLiteral("Pellora"));
    if (!single.tryLock()) return 0;

    // First start: the settings file and the embedded database, made together only.
    try {
        core::firstStart(core::settingsFilePath());
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
    }

    App program(TfrmMain::Options{app.arguments().mid(1), {}, {}, {}, true});
    program.mainWindow.show();
    const int code = app.exec();
    return code != 0 ? code : program.mainWindow.exitCode();
}
