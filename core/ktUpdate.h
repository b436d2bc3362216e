#pragma once
#include <QString>

// True when the update folder holds a program file of another date than the
// running one (dated after 1 January 2003); with launch set, also starts the
// updater without waiting: updater, the update folder's program file, the
// running program, the autostart word ("AutoStart" or empty) and the extra
// text, each a separate argument, never through a shell.
bool ktuCheckForUpdate(const QString &programFile, const QString &updateFolder, const QString &updater, bool launch,
                       bool autostart, const QString &extra);
