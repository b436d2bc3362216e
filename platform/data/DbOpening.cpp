#include "platform/data/DbOpening.h"
#include "platform/data/ChangeNotices.h"

#include <QSqlDriver>
#include <QThread>

#include <future>

namespace data {

DbOpening::DbOpening(const QString &dataSetting, const QString &applicationName, std::function<void(Db &)> prepare,
                     std::function<void(Db &)> admit)
    : setting_(dataSetting.trimmed()), appName_(applicationName)
{
    QThread *owner = QThread::currentThread();
    thread_ = std::thread([this, owner, prepare = std::move(prepare), admit = std::move(admit)] {
        try {
            auto db = Db::open(setting_, appName_, Db::OpenMode::Existing, admit);
            {
                // PostgreSQL: the change notices' listening connection, made
                // meanwhile; the connection closes it if nobody takes it.
                std::future<pg_conn *> listener;
                if (db->isPostgres())
                    listener = std::async(std::launch::async, connectListener, db->pgConnectionInfo(),
                                          changeNoticeChannel(*db));
                struct HandOver {
                    Db &db;
                    std::future<pg_conn *> &listener;
                    ~HandOver()
                    {
                        if (listener.valid()) db.setReadyListener(listener.get());
                    }
                } handOver{*db, listener};
                if (prepare) prepare(*db);
                db->tables();  // the catalogue, read once per connection
            }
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
