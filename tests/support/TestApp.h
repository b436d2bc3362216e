#pragma once
// The wired program for tests: a fresh database (TestDb) and, on its
// connection from the start, the program's parts as the program makes them
// (App). The main window's files (settings, window position) lie in the
// database fixture's own temporary folder. Tests that need one module create
// just that module on a TestDb. ProbeApp is the wired program of another
// process (a probe) on a test's database.
//
//   auto app = std::make_unique<testsupport::TestApp>();
//   app->printCtrl->PrnRptUser(report, {}, "ARTest", true);
//   app->db().exec("SELECT ...");
#include "program/App.h"
#include "tests/support/TestDb.h"

#include <QTemporaryDir>

namespace testsupport {

namespace detail {
// Made before App, so that App can run on it, and gone after it.
struct TestAppDatabase {
    TestDb database;
};
struct ProbeAppFiles {
    QTemporaryDir files;
};
}  // namespace detail

class TestApp : private detail::TestAppDatabase, public App {
public:
    // arguments: the program's command line (without its name).
    explicit TestApp(const QStringList &arguments = {});

    TestDb &testDb() { return database; }
    data::Db &db() { return database.db(); }
};

// App on a connection the probe keeps; the main window's files in a
// temporary folder of its own.
class ProbeApp : private detail::ProbeAppFiles, public App {
public:
    explicit ProbeApp(data::Db &db);
};

}  // namespace testsupport
