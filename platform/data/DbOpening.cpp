/*
 * The constructor starts the opening thread at once. That thread writes only db_ or error_, and
 * both take() and the destructor join it before reading them; the join is what makes those writes
 * visible here.
 */
#include "platform/data/DbOpening.h"

#include <QSqlDriver>
#include <QThread>

namespace data {

DbOpening::DbOpening(const QString &dataSetting, const QString &applicationName, std::function<void(Db &)> prepare,
                     std::function<void(Db &)> admit)
    : setting_(dataSetting.trimmed()), appName_(applicationName)
{
    QThread *owner = QThread::currentThread();
    thread_ = std::thread([this, owner, prepare = std::move(prepare), admit = std::move(admit)] {
        try {
            auto db = Db::open(setting_, appName_, Db::OpenMode::Existing, admit);
            if (prepare) prepare(*db);
            db->tables();  // the catalogue, read once per connection
            // The driver object is handed to the starting thread rather than left with a thread
            // that is about to end.
            db->qdb().driver()->moveToThread(owner);
            db_ = std::move(db);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

DbOpening::~DbOpening()
{
    if (thread_.joinable()) thread_.join();
}

bool DbOpening::isFor(const QString &dataSetting, const QString &applicationName) const
{
    return dataSetting.trimmed() == setting_ && applicationName == appName_;
}

std::unique_ptr<Db> DbOpening::take()
{
    if (thread_.joinable()) thread_.join();
    // exchange clears the stored error, so it is thrown only once; a later take() returns an empty
    // pointer, since db_ was never set.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(db_);
}

}  // namespace data
