/*
 * Compares the date of the running program with that of the same-named file in the update folder
 * and, when they differ, can start the updater as a separate process. fileAge gives both dates to
 * the second, and the check decides before any launch is tried. The return value reports only that
 * an update waits, so it stays true whether or not the launch succeeds.
 */
#include "core/ktUpdate.h"
#include "platform/os/Os.h"
#include "platform/ui/Seam.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// File date to the second; invalid when the file does not exist.
QDateTime fileAge(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return {};
    QDateTime t = fi.lastModified();
    // Drops the milliseconds so the dates compare to the second: 12:00:00.700 becomes 12:00:00.
    // Two copies that differ only below a second then count as the same date.
    return t.addMSecs(-t.time().msec());
}

}  // namespace

bool ktuCheckForUpdate(const QString &programFile, const QString &updateFolder, const QString &updater, bool launch,
                       bool autostart, const QString &extra)
{
    const QFileInfo program(programFile);
    const QString folder = program.absolutePath() + QLatin1Char('/');
    const QString name = program.fileName();
    // With no updater given, the default is looked for in the program's own folder.
    const QString updaterPath = updater.isEmpty() ? folder + QStringLiteral("DOVevezo.EXE") : updater;

    const QDateTime local = fileAge(folder + name);
    QString remoteFolder = updateFolder;
    if (!remoteFolder.endsWith(QLatin1Char('/')) && !remoteFolder.endsWith(QLatin1Char('\\')))
        remoteFolder += QLatin1Char('/');
    const QString remoteFile = remoteFolder + name;
    const QDateTime remote = fileAge(remoteFile);

    static const QDateTime cutoff(QDate(2003, 1, 1), QTime(0, 0));
    // Any difference counts, an older remote file too. A missing local or remote file, or a remote
    // file not after the cutoff, means no update waits.
    const bool waits = remote.isValid() && remote > cutoff && local.isValid() && remote != local;
    if (!waits) return false;
    if (!launch) return true;

    // The update still waits when the updater is missing, so the result stays true after the
    // warning.
    if (!QFileInfo::exists(updaterPath)) {
        ui::seam().message(QStringLiteral("Application update needed, but ") + updaterPath + QStringLiteral(" not found. (UTIL002)"),
                           ui::Seam::Icon::Warning);
        return true;
    }
    QString error;
    // Without autostart that argument is an empty string rather than left out, so the extra text
    // keeps its position.
    const QStringList args{remoteFile, program.absoluteFilePath(), autostart ? QStringLiteral("AutoStart") : QString(), extra};
    if (!os::startDetached(updaterPath, args, &error))
        ui::seam().message(QStringLiteral("Ortelle must be run as Administrator in order to launch the update."),
                           ui::Seam::Icon::Warning);
    return true;
}
