/*
 * Creates, on a first start, the settings file beside the executable and the embedded SQLite
 * database that file names. firstStart runs ensureSettingsFile first and goes on to ensureDatabase
 * only when that call made a new file, so a settings file that already exists never leads to a
 * database being made. The database is built under a side name and renamed into place once its
 * schema is written.
 */
#include "core/FirstStart.h"
#include "platform/data/Db.h"
#include "platform/data/SchemaScript.h"
#include "platform/os/Os.h"
#include "platform/os/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace core {

QString settingsFilePath()
{
    // For an executable named app.bin this yields app.INI in the same folder, because
    // completeBaseName drops only the last suffix.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".INI");
}

bool ensureSettingsFile(const QString &iniPath)
{
    // An existing file is left as it is, whatever it holds, and reported as not made.
    if (QFileInfo::exists(iniPath)) return false;
    const QString db = QDir(os::dataDir()).filePath(QStringLiteral("velmora.sqlite"));
    QString error;
    const QList<std::pair<QString, QString>> values = {{QStringLiteral("System/Data"), db},
                                                       {QStringLiteral("System/PDFpreview"), QStringLiteral("False")}};
    // The updater's error text becomes part of the thrown message.
    if (!os::updateIniFile(iniPath, values, &error))
        throw std::runtime_error(QStringLiteral("The settings file cannot be made: %1").arg(error).toStdString());
    return true;
}

bool ensureDatabase(const QString &dataSetting)
{
    // An empty setting, or one naming another engine, means there is nothing to build here.
    if (dataSetting.trimmed().isEmpty()) return false;
    const data::DataSetting where = data::parseDataSetting(dataSetting);
    if (where.engine != data::Engine::SQLite) return false;
    const QString s = where.path;
    if (QFileInfo::exists(s)) return false;
    // The parent folder is made first so that the side file can be created in it.
    QDir().mkpath(QFileInfo(s).absolutePath());
    // Build into a side file and move it in place, so a failed first start
    // never leaves a half-made database behind.
    const QString part = s + QStringLiteral(".new");
    // A side file left by an earlier failed attempt is thrown away before building starts.
    QFile::remove(part);
    {
        // The connection lives in this block so it is closed before the file is renamed.
        auto db = data::Db::open(part, QString(), data::Db::OpenMode::Create);
        data::createSchema(*db, data::findSchemaDir());
        // Checkpointing and leaving WAL mode fold everything into the main file, so the -wal and
        // -shm companions removed below carry nothing the renamed file needs.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).finish();
        db->exec(QStringLiteral("PRAGMA journal_mode=DELETE")).finish();
    }
    QFile::remove(part + QStringLiteral("-wal"));
    QFile::remove(part + QStringLiteral("-shm"));
    // QFile::rename does not overwrite, so a file that appeared at the target meanwhile makes this
    // fail; the side file is then removed.
    if (!QFile::rename(part, s)) {
        QFile::remove(part);
        throw data::DbError(data::ErrorKind::Connection, QStringLiteral("Could not create the database %1").arg(where.display));
    }
    return true;
}

bool firstStart(const QString &iniPath)
{
    if (!ensureSettingsFile(iniPath)) return false;
    // The value is read back from the file just written, so ensureDatabase gets System/Data
    // exactly as QSettings parses it.
    ensureDatabase(QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("System/Data")).toString());
    return true;
}

}  // namespace core
