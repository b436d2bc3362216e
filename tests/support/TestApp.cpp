#include "tests/support/TestApp.h"

namespace testsupport {

TestApp::TestApp(TestDb &db, const QStringList &arguments)
    : App(TfrmMain::Options{arguments, QCoreApplication::applicationFilePath(), db.filePath(QStringLiteral("velmora.INI")),
                            db.filePath(QStringLiteral("velmora.USR"))},
          &db.db())
{
}

}  // namespace testsupport
