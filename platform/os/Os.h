#pragma once
// What the program asks of the operating system: the operator's name, the
// folders it keeps files in, process start, debug output. Opening a file with
// the desktop's program is in Desktop.h.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace os {

// Debug lines of debugOut(); off unless enabled, e.g. QT_LOGGING_RULES="velmora.ods.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcOds)

// The operator's user name: the passwd entry of the effective user, else $USER.
// Throws std::system_error when neither gives a name.
QString userName();

// The user's configuration folder (created); stands where the Windows folder stood.
QString configDir();
// The user's data folder (created).
QString dataDir();
// The temporary folder, with a trailing separator.
QString tempDir();

// Maps a Windows drive path ("C:\DATA\", "c:\temp\file.pdf") to a path under
// dataRoot ("<dataRoot>/c/DATA/"): the drive letter in lower case becomes a
// folder, backslashes become '/', a trailing separator is kept. Any other path
// comes back with its backslashes converted only. A drive path with a ".."
// segment, or a drive path with an empty dataRoot, throws std::invalid_argument.
QString mapDrivePath(const QString &windowsPath, const QString &dataRoot);

// Starts program with args as its argument list (no shell) and does not wait.
// On failure returns false and, when error is given, sets it to the reason.
bool startDetached(const QString &program, const QStringList &args, QString *error = nullptr);

// A short description of the operating system.
QString osVersion();

// Writes "," + text + "," to lcOds at debug level.
void debugOut(const QString &text);

}  // namespace os
