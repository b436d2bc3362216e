#include "platform/data/DbOpening.h"
#include "platform/data/ChangeNotices.h"

#include <QSqlDriver>
#include <QThread>

namespace data {

DbOpening::DbOpening(const QString &dataSetting, const QString &applicationName, std::function<void(Db &)> prepare)
    : setting_(dataSetting.trimmed()), appName_(applicationName)
{
    QThread *owner = QThread::currentThread();
    thread_ = std::thread([this, owner, prepare = std::move(prepare)] {
        try {
            auto db = Db::open(setting_, appName_);
            // PostgreSQL: the change notices' listening connection is made
            // meanwhile, on a thread of its own.
            pg_conn *listener = nullptr;
            std::thread listening;
            if (db->isPostgres()) {
                try {
                    listening = std::thread([&listener, conninfo = db->pgConnectionInfo(), channel = changeNoticeChannel(*db)] {
                        listener = connectListener(conninfo, channel);
                    });
                } catch (const DbError &) {
                    // the notices make it when they start
                }
            }
            const auto listenerMade = [&] {
                if (listening.joinable()) listening.join();
                db->setReadyListener(listener);  // closed with the connection if never taken
            };
            try {
                if (prepare) prepare(*db);
                db->tables();  // the catalogue, read once per connection
            } catch (...) {
                listenerMade();
                throw;
            }
            listenerMade();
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
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(db_);
}

}  // namespace data
