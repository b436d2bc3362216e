// The program's entry point.
#include "core/FirstStart.h"
#include "platform/data/Db.h"
#include "platform/ui/Seam.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    const QString ini = core::settingsFilePath();
    std::unique_ptr<data::Db> db;
    try {
        core::ensureSettingsFile(ini);
        const QString dataSetting = QSettings(ini, QSettings::IniFormat).value(QStringLiteral("System/Data")).toString();
        if (dataSetting.isEmpty()) {
            ui::seam().message(QStringLiteral("Configuration file unavailable or corrupted: ") + ini, ui::Seam::Icon::Error);
            return 1;
        }
        core::ensureDatabase(dataSetting);
        db = data::Db::open(dataSetting);
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
        return 1;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Velmora Laboratory Information Manager"));
    w.setCentralWidget(new QLabel(QStringLiteral("Connected to ") + db->displayName()));
    w.show();
    return app.exec();
}
