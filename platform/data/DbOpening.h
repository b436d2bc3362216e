#pragma once
// A connection opened on a thread of its own while the caller goes on (the
// program opens its database while it builds and shows its windows). The
// thread opens it and runs the caller's preparation, reads the catalogue,
// then hands the connection's driver to the thread that started it. take()
// waits for the thread and gives the connection, or throws what failed
// there. A connection never taken is closed with the object.
#include "platform/data/Db.h"

#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace data {

class DbOpening {
public:
    // prepare and admit (Db::open's) run on the opening thread and must touch
    // nothing but the connection.
    DbOpening(const QString &dataSetting, const QString &applicationName, std::function<void(Db &)> prepare = {},
              std::function<void(Db &)> admit = {});
    ~DbOpening();
    DbOpening(const DbOpening &) = delete;
    DbOpening &operator=(const DbOpening &) = delete;

    // Whether it opens what open(dataSetting, applicationName) would.
    bool isFor(const QString &dataSetting, const QString &applicationName) const;
    // Waits for the thread; throws the DbError (or other error) of the opening.
    std::unique_ptr<Db> take();

private:
    QString setting_, appName_;
    std::unique_ptr<Db> db_;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace data
