/*
 * Constructs both App variants: TestApp on the fixture database, with the settings and user files
 * in that database's folder; ProbeApp on a given connection, with those files in its own temporary
 * folder.
 */
#include "tests/support/TestApp.h"

namespace testsupport {

TestApp::TestApp(const QStringList &arguments)
    : App(TfrmMain::Options{arguments, QCoreApplication::applicationFilePath(),
                            database.filePath(QStringLiteral("velmora.INI")),
                            database.filePath(QStringLiteral("velmora.USR"))},
          &database.db())
{
}

ProbeApp::ProbeApp(data::Db &db)
    : App(TfrmMain::Options{{}, QCoreApplication::applicationFilePath(), files.filePath(QStringLiteral("velmora.INI")),
                            files.filePath(QStringLiteral("velmora.USR"))},
          &db)
{
}

}  // namespace testsupport
