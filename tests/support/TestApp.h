#pragma once
// The wired program for tests: App, as the program makes it, with every part
// on the connection of a fresh test database (TestDb) from the start. The main
// window's files (settings, window position) lie in the test database's own
// temporary folder. Tests that need one module create just that module.
//
//   auto t = std::make_unique<testsupport::TestDb>();
//   auto app = std::make_unique<testsupport::TestApp>(*t);
//   app->printCtrl.PrnRptUser(report, {}, "ARTest", true);
#include "program/App.h"
#include "tests/support/TestDb.h"

namespace testsupport {

class TestApp : public App {
public:
    // arguments: the program's command line (without its name).
    explicit TestApp(TestDb &db, const QStringList &arguments = {});
};

}  // namespace testsupport
